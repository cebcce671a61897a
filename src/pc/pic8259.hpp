#pragma once
// The 8259A interrupt controller as the door uses it: the mask register on port 21h, the
// non-specific end of interrupt (20h) on port 20h, request and in-service bits by priority
// (line 0 highest). A line requested again before it is acknowledged is one request.
#include <bit>
#include <cstdint>
#include <optional>

#include "pc/port_device.hpp"

namespace qpool::pc {

class Pic8259 : public PortDevice {
 public:
  static constexpr std::uint16_t kCommandPort = 0x20;
  static constexpr std::uint16_t kMaskPort = 0x21;
  static constexpr std::uint8_t kEndOfInterrupt = 0x20;
  // The PC's BIOS programs the controller to interrupt on vectors 08h-0Fh: line n comes in on
  // vector kFirstVector + n.
  static constexpr std::uint8_t kFirstVector = 0x08;

  void raise(int line) { request_ |= static_cast<std::uint8_t>(1u << line); }
  // A line that drops before the processor took its request withdraws it, as the PC's
  // edge-triggered controller needs the line held until then (the spurious IRQ 7 it then gives
  // is left out).
  void lower(int line) { request_ &= static_cast<std::uint8_t>(~(1u << line)); }
  // The line the processor would be interrupted by now, if any.
  // Asked after every port access: a bit test when nothing is requested.
  std::optional<int> next_request() const {
    const unsigned pending = request_ & ~static_cast<unsigned>(mask_) & 0xFFu;
    if (pending == 0) return std::nullopt;
    const int line = std::countr_zero(pending);
    // A line of higher or equal priority in service holds it back.
    if (in_service_ != 0 && std::countr_zero(static_cast<unsigned>(in_service_)) <= line) {
      return std::nullopt;
    }
    return line;
  }
  void acknowledge(int line);

  std::uint8_t read_port(std::uint16_t port) override;
  void write_port(std::uint16_t port, std::uint8_t value) override;

  std::uint8_t mask() const { return mask_; }
  std::uint8_t in_service() const { return in_service_; }
  std::uint8_t requests() const { return request_; }

 private:
  std::uint8_t mask_ = 0xB8;  // as the BIOS leaves it: timer, keyboard, cascade and the disk open
  std::uint8_t request_ = 0;
  std::uint8_t in_service_ = 0;
};

}  // namespace qpool::pc
