// The door's output on a remote call over the simulated FOSSIL line: what the caller receives, what
// the sysop's screen shows, and in which order.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/sim_door.hpp"

namespace qpool::door {
namespace {

using namespace std::string_view_literals;

// Each test acts on a door wired to a simulated remote caller and compares two results: the bytes
// the caller received and the cells of the local screen. Reading the bytes also empties the
// capture, so a check covers only what was sent since the previous one.
class DoorOutputTest : public ::testing::Test {
 protected:
  // Whatever the line captured while it was being wired is dropped here, so the first check in a
  // test sees only that test's output.
  DoorOutputTest() : fossil(sim.wire_remote()) { fossil.take_sent(); }

  Door& door() { return sim.door; }
  DoorState& state() { return sim.door.state(); }
  std::string sent() { return fossil.take_sent(); }
  std::string row(int r) { return sim.machine.row_text(r); }
  // Row first, then column, both counted from 1: an untouched screen gives (1, 1).
  std::pair<int, int> cursor() {
    return {door().screen().local_cursor_row(), door().screen().local_cursor_col()};
  }

  // Must stay declared before fossil: members are initialised in declaration order, and fossil is
  // bound by a call on sim.
  test::SimDoor sim;
  sim::SimFossil& fossil;
};

// The colour table as the caller receives it (ESC and what follows).
constexpr std::string_view kSequences[18] = {
    "\x1b[0m",    "\x1b[34;40m", "\x1b[0;32m", "\x1b[0;36m", "\x1b[0;31m",    "\x1b[0;35m",
    "\x1b[0;33m", "\x1b[0;37m",  "\x1b[1;30m", "\x1b[1;34m", "\x1b[1;32m",    "\x1b[1;36m",
    "\x1b[1;31m", "\x1b[1;35m",  "\x1b[1;33m", "\x1b[1;37m", "\x1b[0;30;47m", "\x1b[0;31;47m"};

TEST_F(DoorOutputTest, EachColourSendsItsSequenceAndBecomesTheLocalAttribute) {
  for (std::int16_t c = 0; c <= 17; ++c) {
    door().door_set_color(c);
    EXPECT_EQ(sent(), kSequences[c]) << "colour " << c;
    EXPECT_EQ(door().screen().local_get_attr(), c) << "colour " << c;
    door().door_puts("x");  // the local echo writes with the index as the PC attribute
    // One x is echoed per colour, so colour c lands in column c + 1: colour 0 in column 1, colour
    // 17 in column 18 with attribute 0x11.
    EXPECT_EQ(sim.machine.cell(1, c + 1), (pc::Cell{'x', static_cast<std::uint8_t>(c)}));
    // The x went to the caller as well; it is drained here so that the next colour's comparison
    // sees its sequence alone.
    sent();
  }
}

// The flag is a word, not a bool, because zero, an odd value and an even nonzero value such as 2
// each give a different result.
struct FallbackCase {
  std::uint16_t color_enabled;
  std::int16_t color;
  std::string_view want_sent;
};

TEST_F(DoorOutputTest, OutOfRangeColoursAndColourOffUseColourSeven) {
  const FallbackCase cases[] = {
      {1, 18, "\x1b[0;37m"},
      {1, -1, "\x1b[0;37m"},
      {1, 255, "\x1b[0;37m"},
      {1, -32768, "\x1b[0;37m"},
      {0, 3, ""},
      {0, 18, ""},
      {0, 7, ""},
      {2, 3, "\x1b[0;37m"},  // bit 0 clear: colour 7, still sent
  };
  for (const FallbackCase& c : cases) {
    state().color_enabled = c.color_enabled;
    // An attribute that no case expects is set first, so the 7 found afterwards must come from
    // this call and not from the case before.
    door().screen().local_set_attr(0x4F);
    door().door_set_color(c.color);
    EXPECT_EQ(sent(), c.want_sent) << c.color_enabled << "/" << c.color;
    EXPECT_EQ(door().screen().local_get_attr(), 7) << c.color_enabled << "/" << c.color;
  }
}

TEST_F(DoorOutputTest, ColourOffSendsNothingLocallyEither) {
  state().color_enabled = 0;
  sim.machine.console().dos_text.clear();
  // Colour 12 is in range, so it is the switch alone that keeps its sequence off the local
  // console.
  door().door_set_color(12);
  EXPECT_EQ(sim.machine.console().dos_text, "");
}

struct GotoCase {
  std::int16_t row, col;
  std::string_view want;
};

// Both corners, 1,1 and 25,80, are accepted and the first value past each edge is refused, as are
// the extremes of the 16-bit type. Numbers go out in decimal without padding: 10,9 gives 10;9.
TEST_F(DoorOutputTest, GotoSendsTheCursorSequenceOnlyForPositionsOnTheScreen) {
  const GotoCase cases[] = {
      {1, 1, "\x1b[1;1H"},
      {5, 12, "\x1b[5;12H"},
      {25, 80, "\x1b[25;80H"},
      {10, 9, "\x1b[10;9H"},
      {0, 5, ""},
      {26, 1, ""},
      {1, 81, ""},
      {1, 0, ""},
      {-1, 1, ""},
      {-32768, -32768, ""},
      {32767, 1, ""},
  };
  for (const GotoCase& c : cases) {
    door().door_goto(c.row, c.col);
    EXPECT_EQ(sent(), c.want) << c.row << "," << c.col;
  }
}

TEST_F(DoorOutputTest, GotoMovesTheLocalCursorToo) {
  door().door_goto(5, 12);
  EXPECT_EQ(cursor(), std::make_pair(5, 12));
  // A refused position leaves the local cursor where the last accepted one put it, so the two
  // screens stay in step.
  door().door_goto(0, 5);
  EXPECT_EQ(cursor(), std::make_pair(5, 12));
}

TEST_F(DoorOutputTest, WithAnsiOffNoCursorOrClearSequenceIsSent) {
  state().ansi_enabled = 0;
  door().door_goto(5, 12);
  door().door_clear_eol();
  door().door_clear_line(3);
  EXPECT_EQ(sent(), "");
  // The cursor still at its starting place shows that the flag holds the sequences back from the
  // local screen too, not only from the caller.
  EXPECT_EQ(cursor(), std::make_pair(1, 1));
}

TEST_F(DoorOutputTest, AnyNonzeroAnsiFlagCountsAsOn) {
  // The low byte of 0x100 is zero, so code that tested that byte alone would take ANSI for off and
  // the goto below would send nothing.
  door().door_set_ansi(0x100);
  door().door_goto(2, 3);
  EXPECT_EQ(sent(), "\x1b[2;3H");
}

TEST_F(DoorOutputTest, ClearLine) {
  door().door_clear_line(3);
  EXPECT_EQ(sent(), "\x1b[3;1H\x1b[K");
  door().door_clear_line(30);  // the goto is ignored, the clear still goes out
  EXPECT_EQ(sent(), "\x1b[K");
  door().door_clear_eol();
  EXPECT_EQ(sent(), "\x1b[K");
}

TEST_F(DoorOutputTest, ClearLineClearsTheLocalRowFromColumnOne) {
  door().door_puts("first row\r\nsecond row");
  door().door_clear_line(2);
  EXPECT_EQ(row(1).substr(0, 9), "first row");
  // After the text the cursor stands in column 11 of row 2. The whole row comes out blank only
  // because the move to column 1 goes before the clear to the end of the line.
  EXPECT_EQ(row(2), std::string(80, ' '));
  EXPECT_EQ(cursor(), std::make_pair(2, 1));
}

// The local result has a field of its own because it does not follow from the bytes sent: with
// ANSI on and the echo off, the caller's screen is cleared and the sysop's is not.
struct ClearCase {
  std::uint16_t ansi, local_display_on;
  std::string_view want_sent;
  bool local_cleared;
};

TEST_F(DoorOutputTest, ClearScreenByAnsiAndLocalDisplay) {
  const ClearCase cases[] = {
      {1, 1, "\x1b[2J", true},
      {1, 0, "\x1b[2J", false},  // the sequence goes to the local console only with echo on
      {0, 1, "\x0c", true},      // form feed to the caller, the local screen cleared regardless
      {0, 0, "\x0c", true},
  };
  for (const ClearCase& c : cases) {
    test::SimDoor fresh;
    sim::SimFossil& line = fresh.wire_remote();
    // The text is written while the echo is still on, before the case's flags are set. It puts
    // something on row 3 to be cleared and moves the cursor away from 1,1, so that finding it
    // there later means something.
    fresh.door.door_puts("\r\n\r\n  old text");
    line.take_sent();
    fresh.door.state().ansi_enabled = c.ansi;
    fresh.door.state().local_display_on = c.local_display_on;
    fresh.door.door_clear_screen();
    EXPECT_EQ(line.take_sent(), c.want_sent) << c.ansi << "/" << c.local_display_on;
    EXPECT_EQ(fresh.machine.row_text(3).substr(0, 10),
              c.local_cleared ? "          " : "  old text")
        << c.ansi << "/" << c.local_display_on;
    if (c.local_cleared) {
      EXPECT_EQ(fresh.door.screen().local_cursor_row(), 1);
      EXPECT_EQ(fresh.door.screen().local_cursor_col(), 1);
    }
  }
}

TEST_F(DoorOutputTest, ClearScreenAfterTheCallEndedDoesNothing) {
  // Both ways of clearing are tried, the ANSI sequence and the form feed, since the ended call has
  // to stop either one.
  for (std::uint16_t ansi : {1, 0}) {
    door().door_puts("kept");
    sent();
    state().ansi_enabled = ansi;
    state().call_ended = 1;
    door().door_clear_screen();
    EXPECT_EQ(sent(), "");
    EXPECT_EQ(row(1).substr(0, 4), "kept");
    // The call is made live again so that the second pass writes its text under the same
    // conditions as the first.
    state().call_ended = 0;
  }
}

struct BackspaceCase {
  std::int16_t count;
  std::size_t bytes;
};

TEST_F(DoorOutputTest, BackspaceSendsThreeBytesPerCount) {
  // Zero and negative counts send nothing. No text has been written, so the 120 bytes for a count
  // of 40 show that the count is not cut to the length of the line.
  const BackspaceCase cases[] = {{3, 9}, {1, 3}, {0, 0}, {-1, 0}, {-32768, 0}, {40, 120}};
  for (const BackspaceCase& c : cases) {
    door().door_backspace(c.count);
    std::string want;
    for (std::size_t i = 0; i < c.bytes / 3; ++i) want += "\b \b";
    EXPECT_EQ(sent(), want) << c.count;
  }
}

TEST_F(DoorOutputTest, BackspaceRubsOutOnTheLocalScreen) {
  door().door_puts("abc");
  door().door_backspace(2);
  EXPECT_EQ(row(1).substr(0, 3), "a  ");
  // The cursor stood in column 4 after abc; each count moves it back one and blanks that cell, so
  // two counts end in column 2 with only the a left.
  EXPECT_EQ(cursor(), std::make_pair(1, 2));
}

TEST_F(DoorOutputTest, PutsListSendsItsTextsInOrder) {
  door().door_puts_list({"one ", "two ", "three"});
  EXPECT_EQ(sent(), "one two three");
  EXPECT_EQ(row(1).substr(0, 13), "one two three");
  door().door_puts_list({});
  EXPECT_EQ(sent(), "");
}

TEST_F(DoorOutputTest, TextsEndAtTheirFirstNul) {
  // The sv suffix keeps the bytes after the NUL inside the view. A plain literal would already end
  // at the NUL when converted, and the door's own cut would go untested.
  door().door_puts("ab\0cd"sv);
  door().door_put_control("\x1b[K\0\x1b[2J"sv);
  door().door_transmit("ef\0gh"sv);
  EXPECT_EQ(sent(), "ab\x1b[Kef");
  EXPECT_EQ(row(1).substr(0, 4), "ab  ");
}

TEST_F(DoorOutputTest, NewlinePutcAndTransmit) {
  door().door_putc(0x141);  // the low byte is the character
  door().door_newline();
  door().door_transmit("remote only");
  EXPECT_EQ(sent(), "A\r\nremote only");
  EXPECT_EQ(row(1).substr(0, 2), "A ");
  // The transmitted text has no local echo: row 2 stays blank although the caller received it
  // after the line break.
  EXPECT_EQ(row(2), std::string(80, ' '));
  EXPECT_EQ(cursor(), std::make_pair(2, 1));
}

TEST_F(DoorOutputTest, BoxCharactersPassThroughUnchanged) {
  door().door_puts("\xda\xc4\xbf");
  EXPECT_EQ(sent(), "\xda\xc4\xbf");
  // The row text is UTF-8 and each of these line characters takes three bytes there, so three
  // cells are nine bytes.
  EXPECT_EQ(row(1).substr(0, 9), "┌─┐");
}

struct SplitCase {
  std::uint16_t local_display_on, local_mode, remote_down;
  bool local, remote;
};

// Every operation that feeds the two sinks, under the flags that choose them.
TEST_F(DoorOutputTest, TheLocalAndRemoteSplit) {
  // The local echo follows bit 0 of local_display_on, so 2 counts as off. The caller receives
  // bytes only while local_mode and remote_down are both zero.
  const SplitCase cases[] = {
      {1, 0, 0, true, true},   {0, 0, 0, false, true},  {2, 0, 0, false, true},
      {1, 1, 0, true, false},  {0, 1, 0, false, false}, {1, 0, 1, true, false},
      {0, 0, 1, false, false},
  };
  for (const SplitCase& c : cases) {
    test::SimDoor fresh;
    sim::SimFossil& line = fresh.wire_remote();
    DoorState& st = fresh.door.state();
    st.local_display_on = c.local_display_on;
    st.local_mode = c.local_mode;
    st.remote_down = c.remote_down;
    fresh.door.door_puts("Hi");
    // The sequence moves to row 3, so the second text shows up there only if the local screen
    // received the control as well as the texts.
    fresh.door.door_put_control("\x1b[3;1H");
    fresh.door.door_puts("there");
    const std::string label = std::to_string(c.local_display_on) + "/" +
                              std::to_string(c.local_mode) + "/" + std::to_string(c.remote_down);
    EXPECT_EQ(line.sent, c.remote ? "Hi\x1b[3;1Hthere" : "") << label;
    EXPECT_EQ(fresh.machine.row_text(1).substr(0, 2), c.local ? "Hi" : "  ") << label;
    EXPECT_EQ(fresh.machine.row_text(3).substr(0, 5), c.local ? "there" : "     ") << label;
  }
}

TEST_F(DoorOutputTest, PutcGoesToTheSingleByteSend) {
  state().local_display_on = 0;
  door().door_putc('z');
  EXPECT_EQ(sent(), "z");
  EXPECT_EQ(row(1), std::string(80, ' '));
  // The echo is still off, so local mode now closes the other sink too and the character goes
  // nowhere.
  state().local_mode = 1;
  door().door_putc('z');
  EXPECT_EQ(sent(), "");
}

// When the first byte reaches the line, the local screen already shows the whole text.
TEST_F(DoorOutputTest, TheLocalScreenIsWrittenBeforeTheRemoteLine) {
  std::vector<std::string> screen_at_first_byte;
  // The wrapper set below takes the place of this handler on the serial vector, which is kept so
  // that every request can still be passed to it.
  const pc::Handler driver = sim.machine.pc().dos_get_vector(pc::Pc::kSerialVector);
  bool first = true;
  sim.machine.pc().dos_set_vector(pc::Pc::kSerialVector, [&](pc::Regs& r) {
    if (r.ah() == pc::fossil::kTransmit && first) {
      // The snapshot is the first six cells of row 1 followed by the cursor column: after abc it
      // reads abc, three blanks and 4.
      screen_at_first_byte.push_back(sim.machine.row_text(1).substr(0, 6) +
                                     std::to_string(door().screen().local_cursor_col()));
      first = false;
    }
    driver(r);
  });
  // The checks run on one screen and build on each other, so their order matters: each expected
  // text starts from the row and cursor the one before left.
  const auto check = [&](auto&& operation, std::string_view want) {
    first = true;
    screen_at_first_byte.clear();
    operation();
    // Fails when the operation sent no byte at all, and leaves the lambda before the element is
    // read.
    ASSERT_EQ(screen_at_first_byte.size(), 1U);
    EXPECT_EQ(screen_at_first_byte[0], want);
  };
  check([&] { door().door_puts("abc"); }, "abc   4");
  check([&] { door().door_putc('d'); }, "abcd  5");
  check([&] { door().door_goto(1, 2); }, "abcd  2");
  // The goto before left the cursor on the b, so the clear takes b, c and d. The backspace at the
  // end then rubs out the a from column 2.
  check([&] { door().door_clear_eol(); }, "a     2");
  check([&] { door().door_set_color(14); }, "a     2");
  check([&] { door().door_backspace(1); }, "      1");
}

}  // namespace
}  // namespace qpool::door
