// The sysop's local screen and its window above the status rows, kept by the video and DOS
// hooks. Rows and columns in the checks are 1-based, as the screen operations count them.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "support/sim_door.hpp"

namespace qpool::door {
namespace {

// The content of every cell in rows 24 and 25 at the start of a test; a cell that differs later
// was written or scrolled by something that should have stopped at the window.
constexpr pc::Cell kStatus{'S', 0x70};

// Rows 1 to 23 start as full rows of the letters A to W and the two status rows as S. A letter
// therefore tells where a row came from: B on row 1 means the window has scrolled once, C twice.
class LocalScreenTest : public ::testing::Test {
 protected:
  LocalScreenTest() {
    sim.open_local();
    for (int r = 1; r <= 23; ++r) fill_row(r, static_cast<char>('A' + r - 1), 0x07);
    fill_row(24, 'S', 0x70);
    fill_row(25, 'S', 0x70);
  }

  LocalScreen& screen() { return sim.door.screen(); }
  pc::Pc& pc() { return sim.machine.pc(); }
  std::string row(int r) { return sim.machine.row_text(r); }
  std::pair<int, int> cursor() {
    return {screen().local_cursor_row(), screen().local_cursor_col()};
  }
  static std::string full(char c) { return std::string(80, c); }

  // Written straight into the video buffer, past every hook.
  void fill_row(int r, char c, std::uint8_t attr) {
    for (int col = 0; col < 80; ++col) {
      // The video buffer counts rows and columns from 0, the tests from 1, hence r - 1.
      pc().video().set_cursor(r - 1, col);
      pc().video().write_char_attr(static_cast<std::uint8_t>(c), attr, 1);
    }
    // Filling a row moves the cursor, so it is sent home; a test that fills a row of its own has
    // to place the cursor afterwards.
    pc().video().set_cursor(0, 0);
  }
  // The fatal check stops this helper at the first wrong cell, which gives one message instead of
  // up to 160; the calling test itself goes on.
  void expect_status_rows_kept() {
    for (int r = 24; r <= 25; ++r) {
      for (int c = 1; c <= 80; ++c) ASSERT_EQ(sim.machine.cell(r, c), kStatus) << r << "," << c;
    }
  }

  test::SimDoor sim;
};

TEST_F(LocalScreenTest, AWrapOnTheWindowsBottomRowScrollsOnlyTheWindow) {
  screen().local_goto(23, 1);
  screen().local_echo_text(full('x'));
  EXPECT_EQ(cursor(), std::make_pair(23, 1));
  EXPECT_EQ(row(1), full('B'));   // the window moved up once
  EXPECT_EQ(row(21), full('V'));  // the row above the bottom held 'V' before
  // The 80 characters fill row 23, and the wrap right after the last one scrolls at once, without
  // waiting for another character. The row of x moves up to 22 and leaves row 23 blank.
  EXPECT_EQ(row(22), full('x'));
  EXPECT_EQ(row(23), full(' '));
  expect_status_rows_kept();
}

TEST_F(LocalScreenTest, AGotoBelowTheWindowScrollsOnceThenNotAgain) {
  screen().local_goto(24, 1);
  EXPECT_EQ(cursor(), std::make_pair(23, 1));
  EXPECT_EQ(row(1), full('B'));
  screen().local_goto(24, 1);
  EXPECT_EQ(cursor(), std::make_pair(23, 1));
  EXPECT_EQ(row(1), full('B'));  // no second scroll
  screen().local_goto(25, 7);    // another row below the window scrolls again
  EXPECT_EQ(cursor(), std::make_pair(23, 7));
  EXPECT_EQ(row(1), full('C'));
  // The repeat is judged by the row alone: the same row 25 with column 1 instead of 7 does not
  // scroll.
  screen().local_goto(25, 1);
  EXPECT_EQ(row(1), full('C'));
  expect_status_rows_kept();
}

TEST_F(LocalScreenTest, ADosWriteOfCrLfOnTheBottomRowScrollsOnlyTheWindow) {
  // Handles 1 and 2 are the standard output and the standard error, and both have to respect the
  // window.
  for (std::uint16_t handle : {1, 2}) {
    screen().local_goto(23, 1);
    const std::string_view text = "abc\r\n";
    const std::uint16_t written = pc().dos_write_handle(
        handle, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    EXPECT_EQ(written, 5);
    // The first pass writes abc over the W row, which then scrolls up to row 22 as abcW. It leaves
    // row 23 blank, so the second pass finds a blank after its abc.
    EXPECT_EQ(row(22).substr(0, 4), handle == 1 ? "abcW" : "abc ");
    EXPECT_EQ(row(23), full(' '));
    EXPECT_EQ(cursor(), std::make_pair(23, 1));
    expect_status_rows_kept();
  }
}

TEST_F(LocalScreenTest, ADosLineFeedAboveTheBottomMovesDown) {
  screen().local_goto(5, 3);
  pc().dos_write_text(1, "\n");
  // A line feed without a carriage return changes the row only; column 3 is kept.
  EXPECT_EQ(cursor(), std::make_pair(6, 3));
  EXPECT_EQ(row(1), full('A'));
}

TEST_F(LocalScreenTest, ATeletypeLineFeedOnTheBottomRowScrollsOnlyTheWindow) {
  screen().local_goto(23, 40);
  screen().local_putc('\n');
  EXPECT_EQ(cursor(), std::make_pair(23, 40));
  EXPECT_EQ(row(22), full('W'));
  EXPECT_EQ(row(23), full(' '));
  expect_status_rows_kept();
}

TEST_F(LocalScreenTest, AScrollRequestReachingTheStatusRowsIsCutAtTheWindow) {
  // Zero lines asks the video service to blank the whole area, here rows 0 to 24 counted from 0.
  // The hook has to end it at row 22, the last one of the window.
  pc().bios_scroll_up(0, 0x07, 0, 0, 24, 79);
  for (int r = 1; r <= 23; ++r) EXPECT_EQ(row(r), full(' ')) << r;
  expect_status_rows_kept();
}

TEST_F(LocalScreenTest, WriteKeepsTheCellsAttributeForBoxCharactersEchoUsesTheLocalOne) {
  // The row gets an attribute unlike the local one, so each cell checked below shows which of the
  // two was used for it.
  fill_row(5, ' ', 0x1E);
  screen().local_set_attr(0x4F);
  screen().local_goto(5, 1);
  // The literal is split because a hexadecimal escape takes in every hexadecimal digit after it:
  // the A would become part of the second character.
  screen().local_write(
      "\xc4\xc4"
      "A\x7f\xb3");
  EXPECT_EQ(sim.machine.cell(5, 1), (pc::Cell{0xC4, 0x1E}));
  EXPECT_EQ(sim.machine.cell(5, 2), (pc::Cell{0xC4, 0x1E}));
  EXPECT_EQ(sim.machine.cell(5, 3), (pc::Cell{'A', 0x4F}));
  EXPECT_EQ(sim.machine.cell(5, 4), (pc::Cell{0x7F, 0x4F}));
  EXPECT_EQ(sim.machine.cell(5, 5), (pc::Cell{0xB3, 0x1E}));
  EXPECT_EQ(cursor(), std::make_pair(5, 6));

  screen().local_goto(5, 1);
  // The same character at the same place, now through the echo, takes the local attribute instead
  // of the one in the cell.
  screen().local_echo_text("\xc4");
  EXPECT_EQ(sim.machine.cell(5, 1), (pc::Cell{0xC4, 0x4F}));
}

// The teletype's own wrap is a line feed the video hook sees: box characters never reach row 24.
TEST_F(LocalScreenTest, BoxCharactersWrittenPastTheLastColumnStayInTheWindow) {
  screen().local_goto(23, 1);
  // Eighty characters fill row 23 and the wrap scrolls it up to row 22; the last one lands in
  // column 1 of the new row, which leaves the cursor in column 2.
  screen().local_write(std::string(81, '\xc4'));
  EXPECT_EQ(cursor(), std::make_pair(23, 2));
  std::string line;
  for (int i = 0; i < 80; ++i) line += "─";
  EXPECT_EQ(row(22), line);
  EXPECT_EQ(row(23), "─" + std::string(79, ' '));
  expect_status_rows_kept();
}

TEST_F(LocalScreenTest, EchoSendsControlsThroughTheTeletype) {
  fill_row(7, '.', 0x2A);
  screen().local_set_attr(0x0C);
  screen().local_goto(7, 10);
  // The glyph for 0x01 goes into column 10, the bell sounds without moving, two backspaces lead
  // from column 11 to 9, and the carriage return to column 1, where Z is written.
  screen().local_echo_text("\x01\x07\b\b\rZ");
  EXPECT_EQ(sim.machine.cell(7, 10), (pc::Cell{0x01, 0x2A}));  // a glyph, in the cell's colour
  EXPECT_EQ(sim.machine.console().beeps, 1);
  EXPECT_EQ(sim.machine.cell(7, 1), (pc::Cell{'Z', 0x0C}));
  EXPECT_EQ(cursor(), std::make_pair(7, 2));
}

TEST_F(LocalScreenTest, AWriteOfCharacterAndAttributeBecomesTheLocalAttribute) {
  screen().local_set_attr(0x07);
  screen().local_control("\x1b[1;31mZ");  // the ANSI driver prints Z through the video service
  EXPECT_EQ(screen().local_get_attr(), 0x0C);
  // A direct call of the video service, with no method of the screen involved, changes the local
  // attribute in the same way.
  pc().bios_write_char_attr('q', 0x3E);
  EXPECT_EQ(screen().local_get_attr(), 0x3E);
}

TEST_F(LocalScreenTest, ControlSequencesGoToTheConsoleByteByByte) {
  sim.machine.console().dos_text.clear();
  screen().local_control("\x1b[10;20H");
  // The capture is compared after both calls, so the empty text must add nothing to it.
  screen().local_control("");
  EXPECT_EQ(sim.machine.console().dos_text, "\x1b[10;20H");
  EXPECT_EQ(cursor(), std::make_pair(10, 20));
}

TEST_F(LocalScreenTest, ClearScreenClearsAll25RowsAndAsksForTheStatusLine) {
  // Set to zero first, so that the 1 found below can only come from the clear.
  sim.door.state().status_refresh_due = 0;
  screen().local_clear_screen();
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(sim.machine.cell(r, c), (pc::Cell{' ', 0x07}));
  }
  EXPECT_EQ(cursor(), std::make_pair(1, 1));
  EXPECT_EQ(sim.door.state().status_refresh_due, 1);
  EXPECT_EQ(screen().window_bottom(), 24);  // full until the status line restores it
}

TEST_F(LocalScreenTest, TheFullWindowAndItsRestore) {
  screen().local_goto(4, 9);
  screen().local_window_full();
  // The bottom is counted from 0: 24 is row 25 of the checks, and the 22 after the restore is row
  // 23.
  EXPECT_EQ(screen().window_bottom(), 24);
  EXPECT_EQ(cursor(), std::make_pair(23, 1));
  screen().local_goto(25, 80);  // the status rows are reachable now, without a scroll
  EXPECT_EQ(cursor(), std::make_pair(25, 80));
  EXPECT_EQ(row(1), full('A'));
  screen().local_window_restore();
  // The restore brings a cursor that stands on a status row back to the window's last row and
  // keeps its column.
  EXPECT_EQ(cursor(), std::make_pair(23, 80));
  EXPECT_EQ(screen().window_bottom(), 22);
}

// While the status line draws, a character in the last column goes on to row 25, column 1.
TEST_F(LocalScreenTest, TheWrapWhileTheStatusLineDrawsGoesToTheLastRow) {
  // Without the full window the goto to row 24 would be held at row 23 and would scroll the
  // window.
  screen().local_window_full();
  sim.door.state().status_line_drawing = 1;
  screen().local_goto(24, 80);
  screen().local_write("X");
  EXPECT_EQ(cursor(), std::make_pair(25, 1));
  screen().local_goto(25, 80);
  screen().local_putc('Y');
  // A wrap from the last cell has no row left to go to; the cursor returns to column 1 of the same
  // row instead of scrolling the screen.
  EXPECT_EQ(cursor(), std::make_pair(25, 1));
  EXPECT_EQ(sim.machine.cell(24, 80).ch, 'X');
  EXPECT_EQ(sim.machine.cell(25, 80).ch, 'Y');
  EXPECT_EQ(row(1), full('A'));  // nothing scrolled
}

TEST_F(LocalScreenTest, WithoutTheHooksTheWholeScreenIsReachable) {
  screen().remove_hooks();
  screen().local_goto(25, 1);
  EXPECT_EQ(cursor(), std::make_pair(25, 1));
  EXPECT_EQ(row(1), full('A'));
  // Installing the hooks again brings the limit back: the same goto that reached row 25 above now
  // ends on row 23.
  screen().install_hooks();
  screen().local_goto(25, 1);
  EXPECT_EQ(cursor(), std::make_pair(23, 1));
}

TEST_F(LocalScreenTest, TheCommCloseTakesTheHooksAway) {
  sim.door.comm().comm_close();
  EXPECT_FALSE(screen().hooks_installed());
  // The same request that was cut at the window in the earlier test now blanks row 25 as well,
  // since nothing stands in front of the video service.
  pc().bios_scroll_up(0, 0x07, 0, 0, 24, 79);
  EXPECT_EQ(row(25), full(' '));
}

// Any bytes through every way the door writes to its screen: the status rows are never touched
// and the cursor never leaves the window.
TEST_F(LocalScreenTest, RandomOutputNeverTouchesTheStatusRows) {
  // The fixed seed repeats the same rounds on each run with the same library, so the round number
  // in a failure message can be found again.
  std::mt19937 random(20261222);
  std::uniform_int_distribution<int> any_byte(0, 255);
  std::uniform_int_distribution<int> way(0, 6);
  std::uniform_int_distribution<int> length(1, 40);
  for (int round = 0; round < 4000; ++round) {
    std::string bytes;
    const int n = length(random);
    for (int i = 0; i < n; ++i) {
      const int b = any_byte(random);
      // Values 0 to 23 pick from the literal, which holds 23 characters used in ANSI sequences and
      // its closing NUL: 0 gives ESC, 3 the digit 0, 23 the NUL. Evenly spread bytes alone would
      // seldom form a sequence.
      bytes += static_cast<char>(b < 24 ? "\x1b[;0123456789HJKmsuABCD"[b] : b);
    }
    switch (way(random)) {
      case 0:
        screen().local_echo_text(bytes);
        break;
      case 1:
        screen().local_write(bytes);
        break;
      case 2:
        screen().local_control(bytes);
        break;
      case 3:
        pc().dos_write_text(1, bytes);
        break;
      case 4:
        sim.door.door_puts(bytes);
        break;
      case 5:
        sim.door.door_put_control(bytes);
        break;
      default:
        // Rows run from 1 to 30 and columns from 1 to 90, so some targets lie on the status rows
        // and some off the screen altogether.
        screen().local_goto(1 + any_byte(random) % 30, 1 + any_byte(random) % 90);
        break;
    }
    ASSERT_LE(screen().local_cursor_row(), 23) << "round " << round;
    // The cursor is checked in every round, the 160 status cells only in rounds 0, 97, 194 and so
    // on up to 3977; the check after the loop covers the rounds that follow.
    if (round % 97 == 0) expect_status_rows_kept();
  }
  expect_status_rows_kept();
}

}  // namespace
}  // namespace qpool::door
