// The centring every centred heading and title of the screens uses.
#include "text/centring.hpp"

#include <gtest/gtest.h>

namespace qpool::text {
namespace {

TEST(Centring, HalfOfWhatTheLineLeavesRoundedDownAndNoneForATextAsWideOrWider) {
  struct Case {
    std::size_t length;
    std::size_t blanks;
  };
  const Case cases[] = {{0, 40}, {1, 39}, {11, 34}, {12, 34}, {78, 1}, {79, 0}, {80, 0}, {200, 0}};
  for (const Case& c : cases) EXPECT_EQ(centring_blanks(c.length), c.blanks) << c.length;
}

TEST(Centring, OnANarrowerLine) {
  EXPECT_EQ(centring_blanks(4, 10), 3U);
  EXPECT_EQ(centring_blanks(10, 10), 0U);
}

}  // namespace
}  // namespace qpool::text
