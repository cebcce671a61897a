#pragma once
// The BIOS key values of the keys that are more than a typed character: the extended keys (ASCII
// 0: function, cursor and Alt keys), the Ctrl combinations and the numeric keypad, as the BIOS
// keyboard read (function 00h) gives them; scan code in the high byte, ASCII in the low byte.
// A typed character has the value Keyboard::key_for_ascii gives it.
#include <algorithm>
#include <array>
#include <cstdint>

#include "pc/keyboard.hpp"

namespace qpool::pc::bios_keys {

// Ctrl-Break leaves 0000h in the buffer (and raises interrupt 1Bh).
inline constexpr std::uint16_t kCtrlBreak = 0x0000;

inline constexpr std::uint16_t kEnter = 0x1C0D;
inline constexpr std::uint16_t kBackspace = 0x0E08;
inline constexpr std::uint16_t kTab = 0x0F09;
inline constexpr std::uint16_t kEsc = 0x011B;
inline constexpr std::uint16_t kShiftTab = 0x0F00;

inline constexpr std::uint16_t kF1 = 0x3B00;
inline constexpr std::uint16_t kF2 = 0x3C00;
inline constexpr std::uint16_t kF3 = 0x3D00;
inline constexpr std::uint16_t kF4 = 0x3E00;
inline constexpr std::uint16_t kF5 = 0x3F00;
inline constexpr std::uint16_t kF6 = 0x4000;
inline constexpr std::uint16_t kF7 = 0x4100;
inline constexpr std::uint16_t kF8 = 0x4200;
inline constexpr std::uint16_t kF9 = 0x4300;
inline constexpr std::uint16_t kF10 = 0x4400;
inline constexpr std::uint16_t kF11 = 0x8500;
inline constexpr std::uint16_t kF12 = 0x8600;

inline constexpr std::uint16_t kHome = 0x4700;
inline constexpr std::uint16_t kUp = 0x4800;
inline constexpr std::uint16_t kPgUp = 0x4900;
inline constexpr std::uint16_t kLeft = 0x4B00;
inline constexpr std::uint16_t kRight = 0x4D00;
inline constexpr std::uint16_t kEnd = 0x4F00;
inline constexpr std::uint16_t kDown = 0x5000;
inline constexpr std::uint16_t kPgDn = 0x5100;
inline constexpr std::uint16_t kIns = 0x5200;
inline constexpr std::uint16_t kDel = 0x5300;

// The keypad with Num Lock on: its own scan codes, the character's ASCII. Keypad Enter and "/"
// read as the main keys do.
inline constexpr std::array<std::uint16_t, 10> kKeypadDigits = {
    0x5230, 0x4F31, 0x5032, 0x5133, 0x4B34, 0x4C35, 0x4D36, 0x4737, 0x4838, 0x4939};
inline constexpr std::uint16_t kKeypadStar = 0x372A;
inline constexpr std::uint16_t kKeypadMinus = 0x4A2D;
inline constexpr std::uint16_t kKeypadPlus = 0x4E2B;
inline constexpr std::uint16_t kKeypadPoint = 0x532E;

// The scan codes of the letter keys, A to Z: Alt-letter is the scan code with ASCII 0, Ctrl-letter
// the scan code with the control character.
inline constexpr std::array<std::uint8_t, 26> kLetterScanCodes = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// Alt with the digit keys 1-9 and 0 (7800h-8100h).
inline constexpr std::uint16_t kAlt1 = 0x7800;

// The Ctrl keys of 1Ch-1Fh: Ctrl-\, Ctrl-], Ctrl-6 and Ctrl-minus.
inline constexpr std::array<std::uint16_t, 4> kCtrlPunctuation = {0x2B1C, 0x1B1D, 0x071E, 0x0C1F};

constexpr int letter_index(char letter) { return (letter | 0x20) - 'a'; }

// `letter` is 'a'-'z' or 'A'-'Z'.
constexpr std::uint16_t alt_letter(char letter) {
  return static_cast<std::uint16_t>(kLetterScanCodes[letter_index(letter)] << 8);
}
constexpr std::uint16_t ctrl_letter(char letter) {
  return static_cast<std::uint16_t>(alt_letter(letter) | (letter_index(letter) + 1));
}
// `digit` is '0'-'9'.
constexpr std::uint16_t alt_digit(char digit) {
  return static_cast<std::uint16_t>(kAlt1 + (((digit - '0') + 9) % 10) * 0x100);
}

// Every value above, for checking that a key is one the PC keyboard can give.
inline constexpr auto kNamedKeys = [] {
  std::array<std::uint16_t, 32 + 10 + 4 + 26 * 2 + 10> keys{
      kCtrlBreak, kEnter, kBackspace, kTab, kEsc,        kShiftTab,    kF1,         kF2,
      kF3,        kF4,    kF5,        kF6,  kF7,         kF8,          kF9,         kF10,
      kF11,       kF12,   kHome,      kUp,  kPgUp,       kLeft,        kRight,      kEnd,
      kDown,      kPgDn,  kIns,       kDel, kKeypadStar, kKeypadMinus, kKeypadPlus, kKeypadPoint};
  std::size_t n = 32;
  for (std::uint16_t key : kKeypadDigits) keys[n++] = key;
  for (std::uint16_t key : kCtrlPunctuation) keys[n++] = key;
  for (char c = 'a'; c <= 'z'; ++c) {
    keys[n++] = alt_letter(c);
    keys[n++] = ctrl_letter(c);
  }
  for (char c = '0'; c <= '9'; ++c) keys[n++] = alt_digit(c);
  if (n != keys.size()) throw "the table's size is not its count of keys";
  return keys;
}();

// True when `key` is a value the PC keyboard gives: a key above or a typed character.
inline bool is_bios_key(std::uint16_t key) {
  if (std::find(kNamedKeys.begin(), kNamedKeys.end(), key) != kNamedKeys.end()) return true;
  const auto ascii = static_cast<std::uint8_t>(key & 0xFF);
  return ascii != 0 && Keyboard::key_for_ascii(ascii) == key;
}

}  // namespace qpool::pc::bios_keys
