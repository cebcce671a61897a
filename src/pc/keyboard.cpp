/*
 * A ring buffer of BIOS key values, filled by push() and emptied in order by read(), plus the
 * mapping from ASCII to scan codes.
 */
#include "pc/keyboard.hpp"

#include "text/letter_case.hpp"

namespace qpool::pc {

bool Keyboard::push(std::uint16_t key) {
  if (count_ == kCapacity) {
    if (beep_) beep_();
    return false;
  }
  // The next free slot wraps round: head 13 with 4 keys held gives 17 % 15 = 2.
  keys_[(head_ + count_) % kCapacity] = key;
  ++count_;
  return true;
}

std::uint16_t Keyboard::read() {
  // 0 is also the value of Ctrl-Break, so only waiting() tells an empty buffer from that key.
  if (count_ == 0) return 0;
  const std::uint16_t key = keys_[head_];
  head_ = (head_ + 1) % kCapacity;
  --count_;
  return key;
}

namespace {

// Scan codes of the main block of the US keyboard, by the unshifted character on the key.
std::uint8_t scan_code(std::uint8_t ascii) {
  static constexpr char kRows[][14] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`",
                                       "\\zxcvbnm,./"};
  // Codes run on along a row from its first key: 'd', third in its row, gives 1Eh + 2 = 20h.
  static constexpr std::uint8_t kFirst[] = {0x02, 0x10, 0x1E, 0x2B};
  const char lower = text::lower_cased(static_cast<char>(ascii));
  for (int r = 0; r < 4; ++r) {
    for (int i = 0; kRows[r][i] != 0; ++i) {
      if (kRows[r][i] == lower) return static_cast<std::uint8_t>(kFirst[r] + i);
    }
  }
  static constexpr char kShifted[] = "!@#$%^&*()_+";
  for (int i = 0; kShifted[i] != 0; ++i) {
    // Shifted symbols outside this row, such as ':', end with scan code 0.
    if (kShifted[i] == ascii) return static_cast<std::uint8_t>(0x02 + i);
  }
  switch (ascii) {
    case 0x0D:
      return 0x1C;
    case 0x1B:
      return 0x01;
    case 0x08:
      return 0x0E;
    case 0x09:
      return 0x0F;
    case ' ':
      return 0x39;
    default:
      return 0;
  }
}

}  // namespace

std::uint16_t Keyboard::key_for_ascii(std::uint8_t ascii) {
  // 'A' shares the scan code of 'a' but keeps its own ASCII: 1E41h.
  return Regs::pair(scan_code(ascii), ascii);
}

}  // namespace qpool::pc
