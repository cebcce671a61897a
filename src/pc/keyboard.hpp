#pragma once
// The BIOS keyboard buffer: 16-bit key values, scan code in the high byte and ASCII in the low
// byte (0 for extended keys). Like the PC's, it holds fifteen keys; a key typed into a full buffer
// is lost with a beep.
#include <array>
#include <cstdint>
#include <functional>

#include "pc/regs.hpp"

namespace qpool::pc {

class Keyboard {
 public:
  static constexpr int kCapacity = 15;

  explicit Keyboard(std::function<void()> beep = {}) : beep_(std::move(beep)) {}

  // The keyboard interrupt's side: store a key; false (and a beep) when the buffer is full.
  bool push(std::uint16_t key);
  bool has_room() const { return count_ < kCapacity; }
  bool waiting() const { return count_ > 0; }
  std::uint16_t peek() const { return keys_[head_]; }
  std::uint16_t read();

  // The key value a PC keyboard produces for an ASCII character (US layout scan codes).
  static std::uint16_t key_for_ascii(std::uint8_t ascii);

 private:
  std::array<std::uint16_t, kCapacity> keys_{};
  int head_ = 0;
  int count_ = 0;
  std::function<void()> beep_;
};

}  // namespace qpool::pc
