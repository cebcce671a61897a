#pragma once
// Control bytes in a text that a caller controls (a name, a city): 00h-1Fh, ESC among them, and
// 7Fh. Sent as they stand they would move another caller's cursor, clear his screen or start a
// colour sequence; as blanks they keep the text's length and every other byte. Bytes 80h-FFh are
// CP437 characters, printable, and stay.
#include <string>
#include <string_view>

namespace qpool::text {

constexpr bool is_control_byte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

inline void blank_control_bytes(std::string& text) {
  for (char& c : text) {
    if (is_control_byte(c)) c = ' ';
  }
}

inline std::string with_control_bytes_blanked(std::string_view text) {
  std::string out(text);
  blank_control_bytes(out);
  return out;
}

}  // namespace qpool::text
