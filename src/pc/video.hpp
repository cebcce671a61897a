#pragma once
// The colour text adapter: an 80x25 buffer of character and attribute cells with one cursor, and
// the BIOS video services the door uses (set and read cursor, scroll up, write character and
// attribute, teletype). Holds no descriptor; rendering it on a real terminal is a console backend's
// job.
#include <array>
#include <cstdint>
#include <functional>

#include "pc/regs.hpp"

namespace qpool::pc {

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

class Video {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;

  explicit Video(std::function<void()> beep = {});

  // Where the teletype makes its own cursor moves and scrolls: the video interrupt of the
  // machine, so that hooks in front of the service see them; this service itself by default.
  void set_interrupt(std::function<void(Regs&)> interrupt) { interrupt_ = std::move(interrupt); }

  const Cell& cell(int row, int col) const { return cells_[index(row, col)]; }
  int cursor_row() const { return row_; }
  int cursor_col() const { return col_; }
  // Goes up on every change, so a renderer can tell whether a frame is new.
  std::uint64_t generation() const { return generation_; }

  // The BIOS video service (interrupt 10h) for page 0.
  void bios_service(Regs& regs);

  void set_cursor(int row, int col);
  void scroll_up(int lines, std::uint8_t attr, int top, int left, int bottom, int right);
  void write_char_attr(std::uint8_t ch, std::uint8_t attr, int count);
  void teletype(std::uint8_t ch);

 private:
  static int index(int row, int col) { return row * kCols + col; }
  void line_feed();
  void reenter(std::uint8_t function, std::uint8_t al, std::uint16_t dx = 0);

  std::array<Cell, kRows * kCols> cells_{};
  int row_ = 0;
  int col_ = 0;
  std::uint64_t generation_ = 0;
  std::function<void()> beep_;
  std::function<void(Regs&)> interrupt_;
};

}  // namespace qpool::pc
