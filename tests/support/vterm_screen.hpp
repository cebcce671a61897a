#pragma once
// The terminal that checks our screens: bytes a caller (or the sysop's terminal) would receive are
// fed into libvterm, and the resulting grid is read as text and colours. Callers' terminals follow
// the BBS convention that ESC [2J also homes the cursor, so this terminal does too. CP437 input is
// turned into UTF-8 first, so bytes 80h-9Fh are characters, not C1 controls.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include <gtest/gtest.h>

namespace qpool::test {

struct ScreenCell {
  std::string text;  // the character as UTF-8 (a blank for an empty cell)
  int fg = 7;        // colour index 0-15 as the PC numbers them (7 light grey, 15 white, ...)
  int bg = 0;        // 0-7
  bool bold = false;
  bool blink = false;
};

class VtermScreen {
 public:
  explicit VtermScreen(int rows = 24, int cols = 80);
  ~VtermScreen();
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;

  void feed_cp437(std::string_view bytes);
  void feed_utf8(std::string_view bytes);

  int rows() const;
  int cols() const;
  ScreenCell cell(int row, int col) const;  // 1-based
  std::string row_text(int row) const;      // 1-based, trailing blanks removed
  std::string text() const;                 // every row, each followed by '\n'
  std::pair<int, int> cursor() const;       // 1-based (row, col)
  // True while the program shows its alternate screen (a full-screen program that has not left).
  bool alternate_screen() const;
  // True when `needle` appears on one row of the screen.
  bool shows(std::string_view needle) const;

  // Compares the screen with an expected-screen file kept beside the test: the rows as text, then
  // optionally colour maps (see vterm_screen.cpp for the format). On a difference the message
  // shows both; when QPOOL_UPDATE_SCREENS=1 is set the file is written instead.
  ::testing::AssertionResult matches_file(const std::filesystem::path& expected) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace qpool::test
