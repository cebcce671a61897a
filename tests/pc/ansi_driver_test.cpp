// The ANSI driver behind the DOS display functions: colours, cursor moves, clears, and bad input
// passed over. Output is written as a program writes it, to standard output (DOS handle 1).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "sim/sim_machine.hpp"

namespace qpool::pc {
namespace {

class AnsiDriverTest : public ::testing::Test {
 protected:
  void put(std::string_view bytes) { machine.pc().dos_write_text(1, bytes); }
  std::pair<int, int> cursor() { return machine.pc().bios_read_cursor(); }
  const Cell& cell(int row, int col) { return machine.pc().video().cell(row, col); }
  // The attribute the driver now writes with, seen on the cell a character lands in.
  std::uint8_t attribute_of_next_char() {
    const auto [row, col] = cursor();
    put("#");
    return cell(row, col).attr;
  }
  void fill_rows(int first, int last) {
    for (int r = first; r <= last; ++r) {
      machine.pc().bios_set_cursor(r, 0);
      put(std::string(r == 24 ? 79 : 80, static_cast<char>('a' + r)));
    }
  }
  std::string row(int r) { return machine.row_text(r + 1); }

  sim::SimMachine machine;
};

struct ColorCase {
  std::string_view sequence;
  std::uint8_t attr;
};

// The door's 18 colour sequences, each sent to a driver in its start-up state.
TEST_F(AnsiDriverTest, TheDoorsColourSequencesGiveThePcAttributes) {
  const ColorCase cases[] = {
      {"\x1b[0m", 0x07},       {"\x1b[34;40m", 0x01},   {"\x1b[0;32m", 0x02}, {"\x1b[0;36m", 0x03},
      {"\x1b[0;31m", 0x04},    {"\x1b[0;35m", 0x05},    {"\x1b[0;33m", 0x06}, {"\x1b[0;37m", 0x07},
      {"\x1b[1;30m", 0x08},    {"\x1b[1;34m", 0x09},    {"\x1b[1;32m", 0x0A}, {"\x1b[1;36m", 0x0B},
      {"\x1b[1;31m", 0x0C},    {"\x1b[1;35m", 0x0D},    {"\x1b[1;33m", 0x0E}, {"\x1b[1;37m", 0x0F},
      {"\x1b[0;30;47m", 0x70}, {"\x1b[0;31;47m", 0x74},
  };
  for (const ColorCase& c : cases) {
    sim::SimMachine fresh;
    fresh.pc().dos_write_text(1, c.sequence);
    fresh.pc().dos_write_text(1, "X");
    EXPECT_EQ(fresh.cell(1, 1), (Cell{'X', c.attr})) << c.sequence.substr(1);
  }
}

// The main menu's sequences, each after a colour of every part (but blink) set otherwise.
TEST_F(AnsiDriverTest, TheMainMenusSequencesGiveThePcAttributes) {
  const ColorCase cases[] = {
      {"\x1b[;0;1;37;41m", 0x4F}, {"\x1b[;1;46m", 0x3F},    {"\x1b[;41m", 0x47},
      {"\x1b[0;37;44m", 0x17},    {"\x1b[1;33;44m", 0x1E},  {"\x1b[;30;44m", 0x10},
      {"\x1b[;0m", 0x07},         {"\x1b[;0;30;46m", 0x30},
  };
  for (const ColorCase& c : cases) {
    put("\x1b[0;1;31;45m");
    put(c.sequence);
    EXPECT_EQ(attribute_of_next_char(), c.attr) << c.sequence.substr(1);
  }
}

TEST_F(AnsiDriverTest, RenditionsAddToTheCurrentAttribute) {
  const ColorCase cases[] = {
      {"\x1b[0;32m\x1b[1m", 0x0A},           // bold on a colour already set
      {"\x1b[0;31;47m\x1b[5m", 0xF4},        // blink
      {"\x1b[0;31;44m\x1b[7m", 0x41},        // reverse
      {"\x1b[0;33;44m\x1b[8m", 0x11},        // concealed: the foreground takes the background
      {"\x1b[m", 0x07},                      // no parameter is 0
      {"\x1b[0;37;41m\x1b[39;49;4m", 0x47},  // numbers the PC has no use for change nothing
  };
  for (const ColorCase& c : cases) {
    put(c.sequence);
    EXPECT_EQ(attribute_of_next_char(), c.attr) << c.sequence.substr(1);
  }
}

TEST_F(AnsiDriverTest, PrintsWithItsAttributeAndWrapsAtTheLastColumn) {
  put("\x1b[1;37;44m\x1b[3;79Hab");
  EXPECT_EQ(cell(2, 78), (Cell{'a', 0x1F}));
  EXPECT_EQ(cell(2, 79), (Cell{'b', 0x1F}));
  EXPECT_EQ(cursor(), std::make_pair(3, 0));
  put("\x1b[25;80Hz");  // the last cell: the screen scrolls
  EXPECT_EQ(cell(23, 79).ch, 'z');
  EXPECT_EQ(cursor(), std::make_pair(24, 0));
}

TEST_F(AnsiDriverTest, ControlCharacters) {
  put("\x1b[5;10Habc\rX\n\bY\tZ\x07");
  EXPECT_EQ(row(4).substr(0, 12), "X        abc");
  EXPECT_EQ(row(5).substr(0, 9), "Y       Z");
  EXPECT_EQ(cursor(), std::make_pair(5, 9));
  EXPECT_EQ(machine.console().beeps, 1);
}

struct MoveCase {
  std::string_view sequence;
  int row, col;  // 0-based, from (10, 40)
};

TEST_F(AnsiDriverTest, CursorMovesStayOnTheScreen) {
  const MoveCase cases[] = {
      {"\x1b[5;12H", 4, 11},       {"\x1b[H", 0, 0},        {"\x1b[;H", 0, 0},
      {"\x1b[0;0H", 0, 0},         {"\x1b[25;80H", 24, 79}, {"\x1b[99;999H", 24, 79},
      {"\x1b[7f", 6, 0},           {"\x1b[;33H", 0, 32},    {"\x1b[A", 9, 40},
      {"\x1b[3A", 7, 40},          {"\x1b[30A", 0, 40},     {"\x1b[B", 11, 40},
      {"\x1b[30B", 24, 40},        {"\x1b[5C", 10, 45},     {"\x1b[99C", 10, 79},
      {"\x1b[0C", 10, 41},         {"\x1b[D", 10, 39},      {"\x1b[99D", 10, 0},
      {"\x1b[9999;9999H", 24, 79},
  };
  for (const MoveCase& c : cases) {
    machine.pc().bios_set_cursor(10, 40);
    put(c.sequence);
    EXPECT_EQ(cursor(), std::make_pair(c.row, c.col)) << c.sequence.substr(1);
  }
}

TEST_F(AnsiDriverTest, ClearScreenClearsWithTheAttributeAndHomes) {
  for (std::string_view clear : {"\x1b[2J", "\x1b[J", "\x1b[0J", "\x1b[1J"}) {
    fill_rows(0, 24);
    put("\x1b[0;37;44m\x1b[12;30H");
    put(clear);
    EXPECT_EQ(cursor(), std::make_pair(0, 0)) << clear.substr(1);
    for (int r = 0; r < 25; ++r) {
      for (int c = 0; c < 80; ++c) ASSERT_EQ(cell(r, c), (Cell{' ', 0x17})) << r << "," << c;
    }
    put("\x1b[0m");
  }
}

TEST_F(AnsiDriverTest, ClearToEndOfLineLeavesTheCursorAndTheOtherRows) {
  fill_rows(4, 6);
  put("\x1b[0;30;47m\x1b[6;21H\x1b[K");
  EXPECT_EQ(row(5), std::string(20, 'f') + std::string(60, ' '));
  EXPECT_EQ(cell(5, 79).attr, 0x70);
  EXPECT_EQ(cell(5, 19).attr, 0x07);
  EXPECT_EQ(row(4), std::string(80, 'e'));
  EXPECT_EQ(row(6), std::string(80, 'g'));
  EXPECT_EQ(cursor(), std::make_pair(5, 20));
}

TEST_F(AnsiDriverTest, SaveAndRestoreTheCursor) {
  put("\x1b[8;15H\x1b[s\x1b[20;70Hxy\x1b[u*");
  EXPECT_EQ(cell(7, 14).ch, '*');
  EXPECT_EQ(cursor(), std::make_pair(7, 15));
}

// Sequences the driver does not know, broken ones and overlong ones leave no mark: the text
// after them prints where the cursor was, with the attribute it had.
TEST_F(AnsiDriverTest, BadSequencesArePassedOver) {
  const std::string_view cases[] = {
      "\x1b[6n",          // device status report: nobody to answer
      "\x1b[?25l",        // private: cursor off
      "\x1b[=7h",         // private: mode set
      "\x1b[>1;2c",       // private: secondary attributes
      "\x1b[2;3r",        // scroll region: not ours
      "\x1b[1 q",         // with an intermediate byte
      "\x1b[3\xC4\xB3m",  // box characters inside a sequence
      "\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19;20;33m",  // too many parameters
      "\x1b[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;31m",
      "\x1b[00000000000000000000000000000000000000000000000000000000000000000000000041m",
      "\x1b[99999999999999999999999999999999J",  // huge numbers are still a clear: see below
  };
  for (std::string_view bad : cases) {
    sim::SimMachine fresh;
    fresh.pc().bios_set_cursor(3, 3);
    fresh.pc().dos_write_text(1, "\x1b[1;32m");
    fresh.pc().dos_write_text(1, bad);
    fresh.pc().dos_write_text(1, "ok");
    if (bad.back() == 'J') {
      EXPECT_EQ(fresh.cell(1, 1), (Cell{'o', 0x0A}));
      continue;
    }
    EXPECT_EQ(fresh.cell(4, 4), (Cell{'o', 0x0A})) << bad.substr(1);
    EXPECT_EQ(fresh.cell(4, 5), (Cell{'k', 0x0A})) << bad.substr(1);
    EXPECT_EQ(fresh.row_text(4), "   ok" + std::string(75, ' ')) << bad.substr(1);
  }
}

TEST_F(AnsiDriverTest, AnEscapeNotFollowedByABracketIsDropped) {
  put("\x1b\x1b[1;31mA\x1bMB\x1b");
  put("\x1b[0mC");
  EXPECT_EQ(row(0).substr(0, 4), "AMBC");
  EXPECT_EQ(cell(0, 0).attr, 0x0C);
  EXPECT_EQ(cell(0, 3).attr, 0x07);
}

TEST_F(AnsiDriverTest, ABrokenSequenceGivesWayToControlsAndToTheNextSequence) {
  put("\x1b[12\r\nA\x1b[1;3\x1b[1;31mB");
  EXPECT_EQ(row(1).substr(0, 2), "AB");
  EXPECT_EQ(cell(1, 1).attr, 0x0C);
}

// Every byte value in every state, in a long random stream: nothing is written outside the
// 80x25 buffer (the sanitizer build watches) and the cursor always stays on the screen.
TEST_F(AnsiDriverTest, RandomBytesNeverLeaveTheScreen) {
  std::mt19937 random(1985);
  std::uniform_int_distribution<int> any_byte(0, 255);
  std::uniform_int_distribution<int> pick(0, 9);
  std::string stream;
  for (int i = 0; i < 200000; ++i) {
    const int kind = pick(random);
    if (kind == 0) {
      stream += "\x1b[";  // many sequences, so their states are reached often
    } else if (kind == 1) {
      stream += static_cast<char>("0123456789;?"[any_byte(random) % 12]);
    } else {
      stream += static_cast<char>(any_byte(random));
    }
  }
  for (std::size_t at = 0; at < stream.size(); at += 97) {
    put(std::string_view(stream).substr(at, 97));
    const auto [r, c] = cursor();
    ASSERT_TRUE(r >= 0 && r < 25 && c >= 0 && c < 80) << r << "," << c;
  }
}

}  // namespace
}  // namespace qpool::pc
