/*
 * Keeps the mask, and moves a line's bit from requested to in service until an end of interrupt
 * clears it.
 */
#include "pc/pic8259.hpp"

namespace qpool::pc {

void Pic8259::acknowledge(int line) {
  const std::uint8_t bit = static_cast<std::uint8_t>(1u << line);
  request_ &= static_cast<std::uint8_t>(~bit);
  in_service_ |= bit;
}

std::uint8_t Pic8259::read_port(std::uint16_t port) { return port == kMaskPort ? mask_ : request_; }

void Pic8259::write_port(std::uint16_t port, std::uint8_t value) {
  if (port == kMaskPort) {
    mask_ = value;
    return;
  }
  if (value == kEndOfInterrupt) {
    // Non-specific: ends the highest-priority line in service.
    for (int line = 0; line < 8; ++line) {
      const std::uint8_t bit = static_cast<std::uint8_t>(1u << line);
      if (in_service_ & bit) {
        in_service_ &= static_cast<std::uint8_t>(~bit);
        return;
      }
    }
  }
}

}  // namespace qpool::pc
