#pragma once
// UTF-8 text as CP437 bytes, for callers whose terminals type UTF-8: each character that code
// page 437 has becomes its byte, every other one becomes nothing. The decoder keeps a sequence
// that a read cut in two, so the bytes decode the same however they are split, and holds no more
// than one character's state.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace qpool::text {

// The CP437 byte 80h-FFh of a character, or none. Characters below 80h are ASCII and are their
// own bytes; the PC's glyphs for the control bytes are not looked up, since a byte below 20h is a
// control to the door, not a character.
std::optional<std::uint8_t> cp437_high_byte(char32_t character);

class Utf8ToCp437 {
 public:
  // Appends the CP437 bytes of `utf8` to `out`. ASCII passes as itself; a sequence that is
  // malformed (a stray continuation byte, a lead byte that no character begins with, a sequence
  // cut short by another byte) or overlong is dropped, and the byte that cut a sequence short is
  // read afresh.
  void decode(std::span<const std::uint8_t> utf8, std::vector<std::uint8_t>& out);
  // True while a sequence is begun and not yet whole.
  bool holding() const { return remaining_ != 0; }

 private:
  void begin(std::uint8_t lead);
  void finish(std::vector<std::uint8_t>& out);

  int remaining_ = 0;       // continuation bytes still to come
  char32_t character_ = 0;  // the bits gathered so far
  char32_t least_ = 0;      // the smallest character of this length: below it, overlong
};

}  // namespace qpool::text
