#pragma once
// The register set handed to an interrupt service: the 16-bit general registers, the carry and
// zero flags that services answer with, and the buffers that a DOS request points at.
#include <cstdint>
#include <span>

namespace qpool::pc {

struct Regs {
  std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
  bool carry = false;
  bool zero = false;
  std::span<const std::uint8_t> data;  // DS:DX of a write to a handle, or a program's name
  std::span<const std::uint8_t> tail;  // the command tail in a program run's parameter block

  std::uint8_t ah() const { return static_cast<std::uint8_t>(ax >> 8); }
  std::uint8_t al() const { return static_cast<std::uint8_t>(ax); }
  std::uint8_t bh() const { return static_cast<std::uint8_t>(bx >> 8); }
  std::uint8_t bl() const { return static_cast<std::uint8_t>(bx); }
  std::uint8_t ch() const { return static_cast<std::uint8_t>(cx >> 8); }
  std::uint8_t cl() const { return static_cast<std::uint8_t>(cx); }
  std::uint8_t dh() const { return static_cast<std::uint8_t>(dx >> 8); }
  std::uint8_t dl() const { return static_cast<std::uint8_t>(dx); }

  static constexpr std::uint16_t pair(std::uint8_t high, std::uint8_t low) {
    return static_cast<std::uint16_t>((high << 8) | low);
  }
};

}  // namespace qpool::pc
