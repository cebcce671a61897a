#include "host/screen_render.hpp"

#include <algorithm>

#include "text/cp437.hpp"

namespace qpool::host {

namespace {

// Equal cells between two changes on a row are sent again, rather than moving the cursor over
// them, when there are at most this many.
constexpr int kRewriteGap = 4;

// The terminal as the step leaves it: where its cursor is (-1: not known, as after a write into
// the last column, which leaves the wrap pending; a row of -1: nothing drawn yet) and the PC
// attribute it writes in.
struct Pen {
  int row = -1;
  int col = -1;
  int attr = 0x07;
};

class Step {
 public:
  Step(const TerminalCaps& caps, WindowSize window, std::string& out)
      : caps_(caps),
        rows_(std::clamp(window.rows, 0, ScreenFrame::kRows)),
        cols_(std::clamp(window.cols, 0, ScreenFrame::kCols)),
        out_(out) {}

  void whole(const ScreenFrame& next) {
    if (caps_.clear.empty()) {
      for (int row = 0; row < rows_; ++row) draw_run(next, row, 0, cols_);
      return;
    }
    out_ += caps_.normal;
    out_ += caps_.clear;
    for (int row = 0; row < rows_; ++row) {
      for (int col = 0; col < cols_; ++col) {
        if (next.at(row, col) != pc::Cell{}) draw_changed(next, row, col);
      }
    }
  }

  void changes(const ScreenFrame& shown, const ScreenFrame& next) {
    for (int row = 0; row < rows_; ++row) {
      for (int col = 0; col < cols_; ++col) {
        if (next.at(row, col) != shown.at(row, col)) draw_changed(next, row, col);
      }
    }
  }

  // The cursor to the frame's; a step that drew nothing leaves it where the last step put it.
  void finish(const ScreenFrame* shown, const ScreenFrame& next) {
    if (pen_.attr != 0x07) out_ += caps_.normal;
    if (rows_ == 0 || cols_ == 0) return;
    if (shown != nullptr && pen_.row < 0 && shown->cursor_row == next.cursor_row &&
        shown->cursor_col == next.cursor_col) {
      return;
    }
    const int row = std::min(next.cursor_row, rows_ - 1);
    const int col = std::min(next.cursor_col, cols_ - 1);
    if (pen_.row != row || pen_.col != col) out_ += caps_.address(row, col);
  }

 private:
  // A changed cell: the cursor gets there over the cells just before it when they are few.
  void draw_changed(const ScreenFrame& next, int row, int col) {
    if (pen_.row == row && pen_.col >= 0 && pen_.col < col && col - pen_.col <= kRewriteGap) {
      draw_run(next, row, pen_.col, col + 1);
      return;
    }
    draw_run(next, row, col, col + 1);
  }

  void draw_run(const ScreenFrame& next, int row, int from, int to) {
    for (int col = from; col < to; ++col) draw_cell(next.at(row, col), row, col);
  }

  void draw_cell(const pc::Cell& cell, int row, int col) {
    if (caps_.scrolls_at_last_cell && row == rows_ - 1 && col == cols_ - 1) return;
    if (pen_.row != row || pen_.col != col) out_ += caps_.address(row, col);
    caps_.change_attribute(static_cast<std::uint8_t>(pen_.attr), cell.attr, out_);
    pen_.attr = cell.attr;
    text::append_utf8(out_, text::kCp437[cell.ch]);
    pen_.row = row;
    pen_.col = col + 1 < cols_ ? col + 1 : -1;
  }

  const TerminalCaps& caps_;
  int rows_;
  int cols_;
  std::string& out_;
  Pen pen_;
};

}  // namespace

void render_step(const TerminalCaps& caps, WindowSize window, const ScreenFrame* shown,
                 const ScreenFrame& next, std::string& out) {
  Step step(caps, window, out);
  if (shown == nullptr) {
    step.whole(next);
  } else {
    step.changes(*shown, next);
  }
  step.finish(shown, next);
}

}  // namespace qpool::host
