// Rendering as a pure step: the bytes of (frame shown, next frame) fed into the checking terminal
// leave it showing the next frame, cell for cell, with colours and the cursor, whatever it showed.
#include "host/screen_render.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <random>

#include "support/vterm_screen.hpp"
#include "text/cp437.hpp"

namespace qpool::host {
namespace {

TerminalCaps caps_of(const char* term_type) {
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  TerminalCaps caps = TerminalCaps::load(term_type, null);
  ::close(null);
  return caps;
}

// A frame of random characters and attributes, its cursor somewhere.
ScreenFrame random_frame(std::mt19937& random, int changes = ScreenFrame::kRows * 80) {
  ScreenFrame frame;
  for (int i = 0; i < changes; ++i) {
    const int cell = static_cast<int>(random() % frame.cells.size());
    frame.cells[static_cast<std::size_t>(cell)] = {static_cast<std::uint8_t>(0x20 + random() % 224),
                                                   static_cast<std::uint8_t>(random() % 128)};
  }
  frame.cursor_row = static_cast<int>(random() % ScreenFrame::kRows);
  frame.cursor_col = static_cast<int>(random() % ScreenFrame::kCols);
  return frame;
}

// The checking terminal shows `frame` in the rows and columns of `window`.
::testing::AssertionResult shows(const test::VtermScreen& screen, const ScreenFrame& frame,
                                 WindowSize window = {}) {
  for (int row = 0; row < window.rows; ++row) {
    for (int col = 0; col < window.cols; ++col) {
      const pc::Cell& cell = frame.at(row, col);
      const test::ScreenCell seen = screen.cell(row + 1, col + 1);
      std::string text;
      text::append_utf8(text, text::kCp437[cell.ch]);
      if (seen.text != text || seen.fg != (cell.attr & 0x0F) || seen.bg != ((cell.attr >> 4) & 7)) {
        return ::testing::AssertionFailure()
               << "row " << row + 1 << " column " << col + 1 << ": shows \"" << seen.text
               << "\" in " << seen.fg << " on " << seen.bg << ", not \"" << text << "\" in "
               << (cell.attr & 0x0F) << " on " << ((cell.attr >> 4) & 7);
      }
    }
  }
  const std::pair<int, int> cursor{std::min(frame.cursor_row, window.rows - 1) + 1,
                                   std::min(frame.cursor_col, window.cols - 1) + 1};
  if (screen.cursor() != cursor) return ::testing::AssertionFailure() << "the cursor is elsewhere";
  return ::testing::AssertionSuccess();
}

std::string step(const TerminalCaps& caps, const ScreenFrame* shown, const ScreenFrame& next,
                 WindowSize window = {}) {
  std::string out;
  render_step(caps, window, shown, next, out);
  return out;
}

class ScreenRender : public ::testing::TestWithParam<const char*> {};

// From a screen drawn whole, every step of a run of frames (some all new, some a few cells) leaves
// the terminal showing the frame it was given.
TEST_P(ScreenRender, EachStepLeavesTheTerminalShowingTheNextFrame) {
  const TerminalCaps caps = caps_of(GetParam());
  std::mt19937 random(7);
  test::VtermScreen screen(25, 80);
  ScreenFrame shown = random_frame(random);
  screen.feed_utf8(step(caps, nullptr, shown));
  ASSERT_TRUE(shows(screen, shown));
  for (int n = 0; n < 20; ++n) {
    ScreenFrame next = n % 4 == 0 ? random_frame(random) : shown;
    for (int i = 0; i < n; ++i) next.at(static_cast<int>(random() % 25), i) = {'#', 0x4E};
    next.cursor_row = n;
    screen.feed_utf8(step(caps, &shown, next));
    ASSERT_TRUE(shows(screen, next)) << "step " << n;
    shown = next;
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, ScreenRender,
                         ::testing::Values("xterm-256color", "xterm", "linux", "screen"),
                         [](const auto& info) {
                           std::string name = info.param;
                           std::erase(name, '-');
                           return name;
                         });

// A whole draw clears what the terminal showed before.
TEST(ScreenRenderWhole, ClearsWhatTheTerminalShowedBefore) {
  const TerminalCaps caps = caps_of("xterm-256color");
  test::VtermScreen screen(25, 80);
  screen.feed_utf8("\x1b[44;33mleft over from before");
  ScreenFrame frame;
  frame.at(3, 3) = {'A', 0x1E};
  screen.feed_utf8(step(caps, nullptr, frame));
  EXPECT_TRUE(shows(screen, frame));
}

TEST(ScreenRenderSteps, AnUnchangedFrameSendsNothingButTheCursorAndOneCellAFewBytes) {
  const TerminalCaps caps = caps_of("xterm-256color");
  ScreenFrame frame;
  for (pc::Cell& cell : frame.cells) cell = {'x', 0x1E};
  frame.cursor_row = 5;
  EXPECT_EQ(step(caps, &frame, frame), "");
  ScreenFrame next = frame;
  next.at(12, 40) = {'y', 0x1E};
  const std::string bytes = step(caps, &frame, next);
  EXPECT_LT(bytes.size(), 40u) << bytes;
  EXPECT_NE(bytes.find('y'), std::string::npos);
}

// A window smaller than the PC's screen shows its top left, the cursor kept inside it; nothing is
// written past the window's edge, where the terminal would wrap or scroll.
TEST(ScreenRenderWindow, ASmallWindowShowsTheTopLeftOfTheScreen) {
  const TerminalCaps caps = caps_of("xterm-256color");
  std::mt19937 random(3);
  const WindowSize small{20, 60};
  test::VtermScreen screen(20, 60);
  ScreenFrame frame = random_frame(random);
  frame.cursor_row = 24;
  frame.cursor_col = 79;
  screen.feed_utf8(step(caps, nullptr, frame, small));
  EXPECT_TRUE(shows(screen, frame, small));
  EXPECT_EQ(screen.cursor(), std::make_pair(20, 60));
}

// A terminal with automatic margins and no delayed wrap would scroll at its last cell: the cell is
// left out, and the screen stays where it is.
TEST(ScreenRenderWindow, TheLastCellOfATerminalThatScrollsThereIsLeftOut) {
  TerminalCaps caps = caps_of("xterm-256color");
  caps.scrolls_at_last_cell = true;
  ScreenFrame frame;
  frame.at(0, 0) = {'T', 0x07};
  frame.at(24, 78) = {'b', 0x07};
  frame.at(24, 79) = {'z', 0x07};
  const std::string bytes = step(caps, nullptr, frame);
  EXPECT_NE(bytes.find('b'), std::string::npos);
  EXPECT_EQ(bytes.find('z'), std::string::npos);
}

}  // namespace
}  // namespace qpool::host
