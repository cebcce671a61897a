// The BIOS video services of the small PC, called as the door calls them: through interrupt 10h.
#include <gtest/gtest.h>

#include <vector>

#include "sim/sim_machine.hpp"

namespace qpool::pc {
namespace {

// Calls the video services on a simulated PC, then reads the cell buffer and the cursor back to
// see what changed and what did not. Each test starts with a machine of its own. The scroll tests
// fill the screen through the video model directly, so their starting picture does not rest on the
// services being tested. Rows and columns count from 0, except in the machine's row_text, which
// counts from 1.
class BiosVideo : public ::testing::Test {
 protected:
  Pc& pc() { return machine.pc(); }
  const Cell& cell(int row, int col) { return pc().video().cell(row, col); }

  // Every cell gets its own character and an attribute of its row, so moved cells show.
  void fill_screen() {
    for (int r = 0; r < Video::kRows; ++r) {
      for (int c = 0; c < Video::kCols; ++c) {
        pc().video().set_cursor(r, c);
        // Attributes run from 1 to 25, so no filled row has the 0x1E or 0x70 that the scroll tests
        // clear with.
        pc().video().write_char_attr(marker(r, c), static_cast<std::uint8_t>(r + 1), 1);
      }
    }
  }
  static std::uint8_t marker(int row, int col) {
    // Characters stay within 0x21 to 0x7A, so a filled cell is never a space. They do repeat:
    // (0,7) and (1,0) both get 0x28, and only the row's attribute tells them apart.
    return static_cast<std::uint8_t>(0x21 + (row * 7 + col) % 90);
  }

  sim::SimMachine machine;
};

struct CursorCase {
  int row, col;
  int want_row, want_col;
};

TEST_F(BiosVideo, SetCursorKeepsThePositionOnTheScreen) {
  // Row and column are limited separately: 30,5 becomes 24,5 with its column kept.
  const CursorCase cases[] = {
      {0, 0, 0, 0},     {24, 79, 24, 79}, {12, 40, 12, 40},
      {25, 80, 24, 79}, {30, 5, 24, 5},   {3, 200, 3, 79},
  };
  for (const CursorCase& c : cases) {
    pc().bios_set_cursor(c.row, c.col);
    EXPECT_EQ(pc().bios_read_cursor(), std::make_pair(c.want_row, c.want_col))
        << "set " << c.row << "," << c.col;
  }
}

// A narrow rectangle moves row by row, one the width of the screen as one block: either way only
// its own cells change.
TEST_F(BiosVideo, ScrollUpMovesOnlyItsRectangle) {
  struct Rect {
    int top, left, bottom, right;
  };
  for (const Rect& k : {Rect{5, 10, 10, 20}, Rect{3, 0, 21, 79}}) {
    SCOPED_TRACE(testing::Message()
                 << "rows " << k.top << "-" << k.bottom << " columns " << k.left << "-" << k.right);
    fill_screen();
    pc().bios_scroll_up(2, 0x1E, k.top, k.left, k.bottom, k.right);
    for (int r = 0; r < Video::kRows; ++r) {
      for (int c = 0; c < Video::kCols; ++c) {
        const bool inside = r >= k.top && r <= k.bottom && c >= k.left && c <= k.right;
        Cell want{marker(r, c), static_cast<std::uint8_t>(r + 1)};
        // With rows 5 to 10 scrolled by two, rows 5 to 8 take the contents of rows 7 to 10, and
        // rows 9 and 10 turn blank in 0x1E. The attribute is r + 3 because source row r + 2 was
        // filled with its number plus one.
        if (inside && r <= k.bottom - 2) {
          want = Cell{marker(r + 2, c), static_cast<std::uint8_t>(r + 3)};
        }
        if (inside && r > k.bottom - 2) want = Cell{' ', 0x1E};
        ASSERT_EQ(cell(r, c), want) << "row " << r << " col " << c;
      }
    }
  }
}

TEST_F(BiosVideo, ScrollUpOfZeroLinesClearsTheRectangle) {
  fill_screen();
  pc().bios_scroll_up(0, 0x70, 0, 0, 1, 79);
  EXPECT_EQ(cell(0, 0), (Cell{' ', 0x70}));
  EXPECT_EQ(cell(1, 79), (Cell{' ', 0x70}));
  EXPECT_EQ(cell(2, 0), (Cell{marker(2, 0), 3}));
}

TEST_F(BiosVideo, WriteCharAndAttributeWritesOneCellAndLeavesTheCursor) {
  // In the last column, a cursor that wrongly advanced would show up as a wrap to row 8.
  pc().bios_set_cursor(7, 79);
  pc().bios_write_char_attr(0xC4, 0x4F);
  EXPECT_EQ(cell(7, 79), (Cell{0xC4, 0x4F}));
  EXPECT_EQ(cell(8, 0), Cell{});
  EXPECT_EQ(pc().bios_read_cursor(), std::make_pair(7, 79));
}

// A count of more than one fills on along the row and the next, but never past the last cell.
TEST_F(BiosVideo, WriteCharAndAttributeWithACount) {
  // The count goes in CX, so this sets the registers itself: function 09h in AH, the character in
  // AL, the attribute in BL and page 0 in BH.
  const auto write = [this](std::uint8_t ch, std::uint16_t count) {
    Regs regs;
    regs.ax = Regs::pair(0x09, ch);
    regs.bx = 0x1E;
    regs.cx = count;
    pc().int86(Pc::kVideoVector, regs);
  };
  pc().bios_set_cursor(3, 78);
  write('=', 3);
  EXPECT_EQ(cell(3, 78), (Cell{'=', 0x1E}));
  EXPECT_EQ(cell(3, 79), (Cell{'=', 0x1E}));
  EXPECT_EQ(cell(4, 0), (Cell{'=', 0x1E}));
  EXPECT_EQ(cell(4, 1), Cell{});
  EXPECT_EQ(pc().bios_read_cursor(), std::make_pair(3, 78));
  pc().bios_set_cursor(24, 70);
  // Only ten cells remain from column 70, so the fill must stop there; the blank cell at column 69
  // shows that it did not come round again.
  write('#', 0xFFFF);
  EXPECT_EQ(cell(24, 79), (Cell{'#', 0x1E}));
  EXPECT_EQ(cell(24, 69), Cell{});
  EXPECT_EQ(pc().bios_read_cursor(), std::make_pair(24, 70));
}

TEST_F(BiosVideo, TeletypeKeepsTheCellsAttributeAndAdvances) {
  pc().bios_set_cursor(3, 5);
  // Teletype is given no colour, so the cell needs its attribute beforehand.
  pc().bios_write_char_attr(' ', 0x4F);
  pc().bios_teletype('A');
  EXPECT_EQ(cell(3, 5), (Cell{'A', 0x4F}));
  EXPECT_EQ(pc().bios_read_cursor(), std::make_pair(3, 6));
}

struct TeletypeCase {
  const char* name;
  int row, col;
  std::uint8_t ch;
  int want_row, want_col;
  int beeps;
};

TEST_F(BiosVideo, TeletypeControls) {
  const TeletypeCase cases[] = {
      {"CR", 4, 30, 0x0D, 4, 0, 0},   {"LF", 4, 30, 0x0A, 5, 30, 0},
      {"BS", 4, 30, 0x08, 4, 29, 0},  {"BS at column 0", 4, 0, 0x08, 4, 0, 0},
      {"BEL", 4, 30, 0x07, 4, 30, 1}, {"wrap", 4, 79, 'x', 5, 0, 0},
  };
  for (const TeletypeCase& c : cases) {
    // A new machine for each case starts the beep count at zero and the screen blank.
    sim::SimMachine fresh;
    fresh.pc().bios_set_cursor(c.row, c.col);
    fresh.pc().bios_teletype(c.ch);
    EXPECT_EQ(fresh.pc().bios_read_cursor(), std::make_pair(c.want_row, c.want_col)) << c.name;
    EXPECT_EQ(fresh.console().beeps, c.beeps) << c.name;
    // Control codes must print nothing; the wrap case is left out because its 'x' does appear.
    if (c.ch < 0x20) {
      EXPECT_EQ(fresh.row_text(c.row + 1), std::string(80, ' ')) << c.name;
    }
  }
}

TEST_F(BiosVideo, LineFeedOnTheLastRowScrollsTheWholeScreen) {
  fill_screen();
  pc().bios_set_cursor(24, 10);
  pc().bios_teletype(0x0A);
  EXPECT_EQ(cell(0, 0).ch, marker(1, 0));
  EXPECT_EQ(cell(23, 79).ch, marker(24, 79));
  // The new bottom row comes in with 0x07, not the 0x19 that fill_screen gave row 24.
  EXPECT_EQ(cell(24, 0), (Cell{' ', 0x07}));
  EXPECT_EQ(pc().bios_read_cursor(), std::make_pair(24, 10));
}

// The wrap's CR and LF go through interrupt 10h, where a hook of the door can see them.
TEST_F(BiosVideo, TeletypeWrapIsACarriageReturnAndLineFeedThroughTheInterrupt) {
  std::vector<std::uint16_t> seen;
  // Fetched before the hook is set: afterwards the vector would return the hook itself, which
  // would then call itself without end.
  const Handler builtin = pc().dos_get_vector(Pc::kVideoVector);
  pc().dos_set_vector(Pc::kVideoVector, [&](Regs& r) {
    if (r.ah() == 0x0E) seen.push_back(r.ax);
    builtin(r);
  });
  pc().bios_set_cursor(2, 79);
  pc().bios_teletype('Z');
  // AX holds 0Eh above the character: 0x5A is 'Z', then 0x0D and 0x0A for the wrap.
  EXPECT_EQ(seen, (std::vector<std::uint16_t>{0x0E5A, 0x0E0D, 0x0E0A}));
  EXPECT_EQ(cell(2, 79).ch, 'Z');
}

}  // namespace
}  // namespace qpool::pc
