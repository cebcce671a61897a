#pragma once
// The PORT option of the command line, which names the caller's serial port: "PORT:F:n" for port
// n-1 of a FOSSIL driver, "PORT:base:irq" for a UART at a hexadecimal base address on IRQ 0-7.
// Read from the first 15 characters of the word, upper-cased; word 2 is looked at before word 1,
// and a word without PORT is no option.
#include <cstdint>
#include <optional>
#include <string_view>

namespace qpool::door {

struct PortOption {
  enum class Kind : std::uint8_t { NONE, FOSSIL, UART, INVALID };
  Kind kind = Kind::NONE;
  std::uint16_t fossil_port = 0;  // FOSSIL: counted from 0, so PORT:F:1 is port 0
  std::uint16_t base = 0;         // UART: the base address
  std::uint16_t irq = 0;          // UART: the IRQ, 0 to 7
  friend bool operator==(const PortOption&, const PortOption&) = default;
};

PortOption parse_port_option(std::optional<std::string_view> word1,
                             std::optional<std::string_view> word2 = std::nullopt);

}  // namespace qpool::door
