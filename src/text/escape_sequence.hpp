#pragma once
// Where a byte stream stands in the control sequences of a terminal: outside one, just after ESC,
// or inside ESC [ parameters, which a final byte (40h-7Eh) ends. Output cut short at the end of a
// call keeps the bytes that close the sequence under way, so that the text after it reads as text.
#include <cstdint>

namespace qpool::text {

enum class EscapeState : std::uint8_t { OUTSIDE, AFTER_ESCAPE, CONTROL };

constexpr EscapeState after_byte(EscapeState at, std::uint8_t byte) {
  constexpr std::uint8_t kEscape = 0x1B;
  switch (at) {
    case EscapeState::OUTSIDE:
      return byte == kEscape ? EscapeState::AFTER_ESCAPE : EscapeState::OUTSIDE;
    case EscapeState::AFTER_ESCAPE:
      if (byte == '[') return EscapeState::CONTROL;
      return byte == kEscape ? EscapeState::AFTER_ESCAPE : EscapeState::OUTSIDE;
    case EscapeState::CONTROL:
      return byte >= 0x40 && byte <= 0x7E ? EscapeState::OUTSIDE : EscapeState::CONTROL;
  }
  return EscapeState::OUTSIDE;
}

}  // namespace qpool::text
