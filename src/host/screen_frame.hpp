#pragma once
// One frame of the PC's local screen as a terminal or a watcher is shown it: the 80x25 cells
// (a CP437 character and a PC attribute each) and where the cursor is. A copy, so that a frame can
// wait to be drawn while the screen goes on changing.
#include <array>

#include "pc/video.hpp"

namespace qpool::host {

struct ScreenFrame {
  static constexpr int kRows = pc::Video::kRows;
  static constexpr int kCols = pc::Video::kCols;

  std::array<pc::Cell, kRows * kCols> cells{};
  int cursor_row = 0;
  int cursor_col = 0;

  static ScreenFrame of(const pc::Video& video) {
    ScreenFrame frame;
    for (int row = 0; row < kRows; ++row) {
      for (int col = 0; col < kCols; ++col) frame.at(row, col) = video.cell(row, col);
    }
    frame.cursor_row = video.cursor_row();
    frame.cursor_col = video.cursor_col();
    return frame;
  }
  pc::Cell& at(int row, int col) { return cells[static_cast<std::size_t>(row * kCols + col)]; }
  const pc::Cell& at(int row, int col) const {
    return cells[static_cast<std::size_t>(row * kCols + col)];
  }
  bool operator==(const ScreenFrame&) const = default;
};

}  // namespace qpool::host
