#pragma once
// The ANSI driver behind the DOS display functions: prints characters with its own attribute and
// interprets ANSI control sequences the way a DOS ANSI driver does (cursor moves, clear screen with
// the cursor homed, clear to end of line, colours, cursor save and restore). It reaches the screen
// only through the video interrupt, so hooks on that vector apply to it. Sequences it does not
// know, overlong or malformed ones are passed over.
#include <array>
#include <cstdint>

#include "pc/vector_table.hpp"

namespace qpool::pc {

class AnsiDriver {
 public:
  explicit AnsiDriver(const VectorTable& vectors) : vectors_(vectors) {}

  void put(std::uint8_t byte);
  std::uint8_t attribute() const { return attr_; }

 private:
  static constexpr int kMaxParams = 16;
  static constexpr int kMaxSequence = 64;
  enum class State { kText, kEscape, kParams };

  void parameter_byte(std::uint8_t byte);
  void begin_escape();
  void begin_sequence();
  void print(std::uint8_t byte);
  void perform(std::uint8_t final_byte);
  void select_graphic_rendition();
  void finish_param();
  int param(int i, int fallback) const;

  void video(std::uint8_t function, std::uint8_t al, std::uint16_t bx = 0, std::uint16_t cx = 0,
             std::uint16_t dx = 0) const;
  std::pair<int, int> cursor() const;
  void move_to(int row, int col) const;

  const VectorTable& vectors_;
  std::uint8_t attr_ = 0x07;
  State state_ = State::kText;
  std::array<int, kMaxParams> params_{};
  int param_count_ = 0;
  int current_ = -1;  // the parameter being read; -1 before its first digit
  int length_ = 0;
  bool private_marker_ = false;
  bool overlong_ = false;
  int saved_row_ = 0;
  int saved_col_ = 0;
};

}  // namespace qpool::pc
