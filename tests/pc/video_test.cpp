#include "pc/video.hpp"

#include <gtest/gtest.h>

namespace qpool::pc {
namespace {

TEST(Video, TeletypeWrapsAndScrollsTheWholeScreenAtTheBottom) {
  Video video;
  video.set_cursor(24, 79);
  video.teletype('A');
  EXPECT_EQ(video.cell(23, 79).ch, 'A');  // the screen scrolled up by one line
  EXPECT_EQ(video.cursor_row(), 24);
  EXPECT_EQ(video.cursor_col(), 0);
}

}  // namespace
}  // namespace qpool::pc
