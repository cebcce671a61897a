#include "door/call/port_option.hpp"

#include <algorithm>
#include <string>

#include "text/decimal.hpp"
#include "text/letter_case.hpp"

namespace qpool::door {

namespace {

// The first 15 characters, upper-cased, of the first word (word 2, then word 1) that holds PORT.
std::optional<std::string> port_word(std::optional<std::string_view> word1,
                                     std::optional<std::string_view> word2) {
  for (const auto& word : {word2, word1}) {
    if (!word) continue;
    std::string copy = text::upper_cased(word->substr(0, 15));
    if (copy.find("PORT") != std::string::npos) return copy;
  }
  return std::nullopt;
}

struct PortFields {
  std::string second;  // F, or the UART's base address in hexadecimal
  std::string third;   // the FOSSIL port from 1, or the IRQ
};

// PORT:second:third, cut at the colons among the first 12 characters; nothing unless exactly two.
std::optional<PortFields> port_fields(std::string copy) {
  const std::size_t head = std::min<std::size_t>(12, copy.size());
  if (std::count(copy.begin(), copy.begin() + static_cast<std::ptrdiff_t>(head), ':') != 2) {
    return std::nullopt;
  }
  std::replace(copy.begin(), copy.begin() + static_cast<std::ptrdiff_t>(head), ':', '\0');
  const auto field_at = [&copy](std::size_t at, std::size_t max) {
    return at < copy.size() ? std::string(copy.c_str() + at).substr(0, max) : std::string();
  };
  const std::size_t second_colon = copy.find('\0', copy.find('\0') + 1);
  return PortFields{field_at(5, 4), field_at(second_colon + 1, std::string::npos)};
}

// The FOSSIL port of PORT:F:n, counted from 0: the one digit after the second colon, less one.
std::uint16_t fossil_port_number(std::string_view port_text) {
  const int digit = port_text.empty() ? 0 : static_cast<unsigned char>(port_text[0]);
  return static_cast<std::uint16_t>((digit - '0') - 1);
}

// Hexadecimal digits as the option writes them, upper-cased (A-F count 10-15).
std::uint16_t hex_value(std::string_view text) {
  std::uint16_t value = 0;
  for (char c : text) {
    const int digit = c <= '9' ? c - '0' : c - 'A' + 10;
    value = static_cast<std::uint16_t>(value * 16 + digit);
  }
  return value;
}

}  // namespace

PortOption parse_port_option(std::optional<std::string_view> word1,
                             std::optional<std::string_view> word2) {
  const auto word = port_word(word1, word2);
  if (!word) return {};  // no option: the COM number of the drop file stands
  const auto fields = port_fields(*word);
  if (!fields) return {.kind = PortOption::Kind::INVALID};
  if (!fields->second.empty() && fields->second[0] == 'F') {
    return {.kind = PortOption::Kind::FOSSIL, .fossil_port = fossil_port_number(fields->third)};
  }
  // A UART on IRQ 0 to 7 of the first interrupt controller; none beyond them.
  const int irq = text::leading_decimal(std::string_view(fields->third).substr(0, 2));
  if (irq >= 8) return {.kind = PortOption::Kind::INVALID};
  return {.kind = PortOption::Kind::UART,
          .base = hex_value(fields->second),
          .irq = static_cast<std::uint16_t>(irq)};
}

}  // namespace qpool::door
