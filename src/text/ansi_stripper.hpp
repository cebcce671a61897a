#pragma once
// The plain text of what the door writes through DOS, as a log or a terminal outside full-screen
// mode shows it: control sequences (Esc [ parameters and a final byte, or Esc and one byte) and
// control characters other than the line feed are left out, CP437 characters become UTF-8. A
// sequence split between two writes is followed across them.
#include <cstdint>
#include <span>
#include <string>

#include "text/cp437.hpp"

namespace qpool::text {

class AnsiStripper {
 public:
  // Appends the plain text of `bytes` to `out`.
  void append_plain(std::span<const std::uint8_t> bytes, std::string& out) {
    for (std::uint8_t b : bytes) {
      if (escape_) {
        escape_ = false;
        in_sequence_ = b == '[';
      } else if (in_sequence_) {
        in_sequence_ = !(b >= 0x40 && b <= 0x7E);  // a final byte ends the sequence
      } else if (b == kEscape) {
        escape_ = true;
      } else if (b == '\n' || b >= 0x20) {
        append_utf8(out, b < 0x80 ? static_cast<char32_t>(b) : kCp437[b]);
      }
    }
  }

 private:
  static constexpr std::uint8_t kEscape = 0x1B;
  bool escape_ = false;
  bool in_sequence_ = false;
};

}  // namespace qpool::text
