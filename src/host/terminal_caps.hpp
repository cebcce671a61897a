#pragma once
// What a terminal needs to be sent to show the PC's screen, read once from its terminfo entry and
// kept as plain strings: the cursor addresses of the 80x25 cells, the colour and attribute change
// for every PC attribute, the strings that enter and leave full-screen mode, and the terminal's
// key strings. Rendering a frame then needs no terminfo call and no global state.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "host/key_decoder.hpp"
#include "host/screen_frame.hpp"

namespace qpool::host {

struct TerminalCaps {
  enum class Colours { kSixteen, kEight, kMono };

  // The cursor address of each cell, row by row.
  std::array<std::string, ScreenFrame::kRows * ScreenFrame::kCols> cup;
  // From the terminal's normal rendition to each PC attribute: 07h (light grey on black) is the
  // terminal's own colours, so most of a PC screen needs no colour change at all.
  std::array<std::string, 256> attribute;
  // The foreground (by the PC's colour index, 0-15) and background (0-7) alone, for a change of
  // colour that keeps the rest; empty on a terminal without colours.
  std::array<std::string, 16> foreground;
  std::array<std::string, 8> background;
  std::string normal;  // sgr0: every attribute off
  std::string clear;   // the whole screen blank, the cursor home; empty when the terminal has none
  std::string ring;    // the bell
  std::string enter;   // the alternate screen, the keypad's key strings, the cursor shown
  std::string leave;   // attributes off, the cursor shown, the keypad back, the normal screen
  // The last column of the last row: with automatic margins and no delayed wrap, writing it
  // scrolls the screen, so it is left out.
  bool scrolls_at_last_cell = false;
  Colours colours = Colours::kMono;
  std::vector<KeyDecoder::KeyString> keys;

  // The terminal `term_type` (nullptr: $TERM) from the terminfo database, its size asked on `fd`.
  // Throws std::runtime_error when the database has no such terminal or it cannot move the
  // cursor.
  static TerminalCaps load(const char* term_type, int fd);
  // The bytes that change the terminal's rendition from PC attribute `from` to `to`: only the
  // colour that differs when nothing else does, else all of `to` from the normal rendition.
  void change_attribute(std::uint8_t from, std::uint8_t to, std::string& out) const;
  // The cursor address of a cell.
  const std::string& address(int row, int col) const {
    return cup[static_cast<std::size_t>(row * ScreenFrame::kCols + col)];
  }
};

// A capability string with its padding marks ("$<5>", "$<2.5*/>") left out, the rest as it is.
std::string without_padding(std::string_view cap);

}  // namespace qpool::host
