#include "pc/ansi_driver.hpp"

#include <algorithm>

#include "pc/function_numbers.hpp"

namespace qpool::pc {

namespace {
constexpr std::uint8_t kEsc = 0x1B;
constexpr int kLastRow = 24;
constexpr int kLastCol = 79;
// ANSI colour numbers are red-green-blue in bit order 0-1-2; the PC's are blue-green-red.
constexpr std::uint8_t kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
}  // namespace

void AnsiDriver::video(std::uint8_t function, std::uint8_t al, std::uint16_t bx, std::uint16_t cx,
                       std::uint16_t dx) const {
  Regs regs;
  regs.ax = Regs::pair(function, al);
  regs.bx = bx;
  regs.cx = cx;
  regs.dx = dx;
  vectors_.call(bios_video::kVector, regs);
}

std::pair<int, int> AnsiDriver::cursor() const {
  Regs regs;
  regs.ax = request(bios_video::kReadCursor);
  vectors_.call(bios_video::kVector, regs);
  return {regs.dh(), regs.dl()};
}

void AnsiDriver::move_to(int row, int col) const {
  row = std::clamp(row, 0, kLastRow);
  col = std::clamp(col, 0, kLastCol);
  video(bios_video::kSetCursor, 0, 0, 0,
        Regs::pair(static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(col)));
}

void AnsiDriver::put(std::uint8_t byte) {
  switch (state_) {
    case State::kText:
      if (byte == kEsc) {
        state_ = State::kEscape;
      } else {
        print(byte);
      }
      return;
    case State::kEscape:
      if (byte == '[') {
        begin_sequence();
      } else if (byte != kEsc) {
        state_ = State::kText;  // not a control sequence: the escape is dropped
        print(byte);
      }  // a second escape starts the sequence again
      return;
    case State::kParams:
      parameter_byte(byte);
      return;
  }
}

// A sequence runs to its final byte. One that is too long, has too many parameters or carries a
// private marker is passed over whole: it is read to its end and nothing is done.
void AnsiDriver::parameter_byte(std::uint8_t byte) {
  if (length_ < kMaxSequence) ++length_;
  if (length_ == kMaxSequence) overlong_ = true;
  if (byte >= '0' && byte <= '9') {
    current_ = std::min((current_ < 0 ? 0 : current_) * 10 + (byte - '0'), 9999);
  } else if (byte == ';') {
    finish_param();
  } else if (byte == '?' || byte == '=' || byte == '>') {
    private_marker_ = true;
  } else if (byte >= 0x40 && byte <= 0x7E) {
    finish_param();
    state_ = State::kText;
    if (!private_marker_ && !overlong_) perform(byte);
  } else if (byte == kEsc) {
    begin_escape();  // a broken sequence gives way to the next one
  } else if (byte < 0x20) {
    state_ = State::kText;  // a broken sequence: the control is shown as a control
    print(byte);
  }
  // Intermediate bytes (20h-2Fh), ':', '<' and bytes 7Fh-FFh are passed over.
}

void AnsiDriver::begin_escape() { state_ = State::kEscape; }

void AnsiDriver::begin_sequence() {
  state_ = State::kParams;
  params_.fill(0);
  param_count_ = 0;
  current_ = -1;
  length_ = 0;
  private_marker_ = false;
  overlong_ = false;
}

void AnsiDriver::finish_param() {
  if (param_count_ < kMaxParams) {
    params_[param_count_++] = current_ < 0 ? 0 : current_;
  } else {
    overlong_ = true;  // more parameters than any sequence of ours has
  }
  current_ = -1;
}

int AnsiDriver::param(int i, int fallback) const {
  return i < param_count_ && params_[i] > 0 ? params_[i] : fallback;
}

void AnsiDriver::print(std::uint8_t byte) {
  switch (byte) {
    case 0x07:
    case 0x08:
    case 0x0A:
    case 0x0D:
      video(bios_video::kTeletype, byte);
      return;
    case 0x09: {
      const int spaces = 8 - cursor().second % 8;
      for (int i = 0; i < spaces; ++i) print(' ');
      return;
    }
    default:
      break;
  }
  video(bios_video::kWriteCharAttr, byte, attr_, 1);
  const auto [row, col] = cursor();
  if (col < kLastCol) {
    move_to(row, col + 1);
  } else {
    video(bios_video::kTeletype, 0x0D);
    video(bios_video::kTeletype, 0x0A);
  }
}

void AnsiDriver::perform(std::uint8_t final_byte) {
  const auto [row, col] = cursor();
  switch (final_byte) {
    case 'A':
      move_to(row - param(0, 1), col);
      break;
    case 'B':
      move_to(row + param(0, 1), col);
      break;
    case 'C':
      move_to(row, col + param(0, 1));
      break;
    case 'D':
      move_to(row, col - param(0, 1));
      break;
    case 'H':
    case 'f':
      move_to(param(0, 1) - 1, param(1, 1) - 1);
      break;
    case 'J':
      // The whole screen is cleared and the cursor homed, whatever the parameter.
      video(bios_video::kScrollUp, 0, static_cast<std::uint16_t>(attr_ << 8), 0,
            Regs::pair(kLastRow, kLastCol));
      move_to(0, 0);
      break;
    case 'K':
      video(bios_video::kWriteCharAttr, ' ', attr_, static_cast<std::uint16_t>(kLastCol + 1 - col));
      break;
    case 'm':
      select_graphic_rendition();
      break;
    case 's':
      saved_row_ = row;
      saved_col_ = col;
      break;
    case 'u':
      move_to(saved_row_, saved_col_);
      break;
    default:
      break;  // unknown sequences are passed over
  }
}

void AnsiDriver::select_graphic_rendition() {
  if (param_count_ == 0) attr_ = 0x07;
  for (int i = 0; i < param_count_; ++i) {
    const int p = params_[i];
    if (p == 0) {
      attr_ = 0x07;
    } else if (p == 1) {
      attr_ |= 0x08;
    } else if (p == 5) {
      attr_ |= 0x80;
    } else if (p == 7) {
      attr_ =
          static_cast<std::uint8_t>((attr_ & 0x88) | ((attr_ & 0x07) << 4) | ((attr_ >> 4) & 0x07));
    } else if (p == 8) {
      attr_ = static_cast<std::uint8_t>((attr_ & 0xF0) | ((attr_ >> 4) & 0x07));
    } else if (p >= 30 && p <= 37) {
      attr_ = static_cast<std::uint8_t>((attr_ & 0xF8) | kAnsiToPc[p - 30]);
    } else if (p >= 40 && p <= 47) {
      attr_ = static_cast<std::uint8_t>((attr_ & 0x8F) | (kAnsiToPc[p - 40] << 4));
    }
  }
}

}  // namespace qpool::pc
