#include "pc/video.hpp"

#include <algorithm>

#include "pc/function_numbers.hpp"

namespace qpool::pc {

using namespace bios_video;

Video::Video(std::function<void()> beep) : beep_(std::move(beep)) {}

void Video::bios_service(Regs& regs) {
  switch (regs.ah()) {
    case kSetCursor:
      set_cursor(regs.dh(), regs.dl());
      break;
    case kReadCursor:
      regs.dx = Regs::pair(static_cast<std::uint8_t>(row_), static_cast<std::uint8_t>(col_));
      regs.cx = 0x0607;  // the colour adapter's underline cursor
      break;
    case kScrollUp:
      scroll_up(regs.al(), regs.bh(), regs.ch(), regs.cl(), regs.dh(), regs.dl());
      break;
    case kWriteCharAttr:
      write_char_attr(regs.al(), regs.bl(), regs.cx);
      break;
    case kTeletype:
      teletype(regs.al());
      break;
    default:
      break;  // services the door does not use are passed over
  }
}

// A position off the screen is kept on it: the buffer is never written outside its 2000 cells.
void Video::set_cursor(int row, int col) {
  row_ = std::clamp(row, 0, kRows - 1);
  col_ = std::clamp(col, 0, kCols - 1);
  ++generation_;
}

void Video::scroll_up(int lines, std::uint8_t attr, int top, int left, int bottom, int right) {
  top = std::clamp(top, 0, kRows - 1);
  bottom = std::clamp(bottom, 0, kRows - 1);
  left = std::clamp(left, 0, kCols - 1);
  right = std::clamp(right, 0, kCols - 1);
  if (top > bottom || left > right) return;
  const int height = bottom - top + 1;
  if (lines <= 0 || lines > height) lines = height;  // 0 clears the whole rectangle
  // Every line the door sends at the bottom of the screen scrolls it: rows the width of the
  // screen lie one after another and move as one block, narrower ones row by row.
  const auto width = static_cast<std::ptrdiff_t>(right - left + 1);
  if (width == kCols) {
    const auto first = cells_.begin() + index(top, 0);
    const auto kept = static_cast<std::ptrdiff_t>(height - lines) * kCols;
    std::copy_n(first + static_cast<std::ptrdiff_t>(lines) * kCols, kept, first);
    std::fill_n(first + kept, static_cast<std::ptrdiff_t>(lines) * kCols, Cell{' ', attr});
    ++generation_;
    return;
  }
  for (int r = top; r <= bottom; ++r) {
    const auto to = cells_.begin() + index(r, left);
    const int from = r + lines;
    if (from <= bottom) {
      std::copy_n(cells_.begin() + index(from, left), width, to);
    } else {
      std::fill_n(to, width, Cell{' ', attr});
    }
  }
  ++generation_;
}

void Video::write_char_attr(std::uint8_t ch, std::uint8_t attr, int count) {
  for (int i = index(row_, col_); count > 0 && i < kRows * kCols; ++i, --count) {
    cells_[i] = Cell{ch, attr};
  }
  ++generation_;
}

// A call the teletype makes on the video interrupt, as the PC's BIOS calls its own service.
void Video::reenter(std::uint8_t function, std::uint8_t al, std::uint16_t dx) {
  Regs regs;
  regs.ax = Regs::pair(function, al);
  regs.bx = Regs::pair(0x07, 0);  // the blank attribute of a scroll
  regs.dx = dx;
  if (interrupt_) {
    interrupt_(regs);
  } else {
    bios_service(regs);
  }
}

void Video::line_feed() {
  if (row_ < kRows - 1) {
    ++row_;
  } else {
    reenter(kScrollUp, 1, Regs::pair(kRows - 1, kCols - 1));
  }
}

// Teletype writes the character and keeps the attribute already in the cell. A character in the
// last column is followed by a CR and an LF of the teletype's own, made through the interrupt: a
// hook that keeps a window sees the wrap as the line feed it is, and the cursor never leaves the
// window.
void Video::teletype(std::uint8_t ch) {
  switch (ch) {
    case 0x07:
      if (beep_) beep_();
      return;
    case 0x08:
      if (col_ > 0) --col_;
      break;
    case 0x0D:
      col_ = 0;
      break;
    case 0x0A:
      line_feed();
      break;
    default:
      cells_[index(row_, col_)].ch = ch;
      if (col_ < kCols - 1) {
        ++col_;
        break;
      }
      ++generation_;
      reenter(kTeletype, 0x0D);
      reenter(kTeletype, 0x0A);
      return;
  }
  ++generation_;
}

}  // namespace qpool::pc
