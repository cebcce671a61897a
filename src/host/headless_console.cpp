#include "host/headless_console.hpp"

#include <unistd.h>

#include <string>

#include "text/cp437.hpp"

namespace qpool::host {

void HeadlessConsole::dos_output(std::span<const std::uint8_t> bytes) {
  std::string text;
  for (std::uint8_t b : bytes) {
    if (escape_) {
      escape_ = false;
      in_sequence_ = b == '[';
      continue;
    }
    if (in_sequence_) {
      in_sequence_ = !(b >= 0x40 && b <= 0x7E);
      continue;
    }
    if (b == 0x1B) {
      escape_ = true;
    } else if (b == '\n' || b >= 0x20) {
      text::append_utf8(text, b < 0x80 ? static_cast<char32_t>(b) : text::kCp437[b]);
    }
  }
  if (!text.empty()) {
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
  }
}

}  // namespace qpool::host
