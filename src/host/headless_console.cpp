/*
 * Passes DOS output through one stripper kept between calls and writes any text left straight to
 * standard error.
 */
#include "host/headless_console.hpp"

#include <unistd.h>

#include <string>

namespace qpool::host {

void HeadlessConsole::dos_output(std::span<const std::uint8_t> bytes) {
  std::string text;
  plain_.append_plain(bytes, text);
  if (!text.empty()) {
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
  }
}

}  // namespace qpool::host
