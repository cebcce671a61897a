// The PORT option read as a table: each word gives the FOSSIL path, a UART, no option or a
// malformed one.
#include "door/call/port_option.hpp"

#include <gtest/gtest.h>

#include <ostream>

namespace qpool::door {

// A failed row shows the option as words, not as its bytes.
void PrintTo(const PortOption& o, std::ostream* out) {
  constexpr const char* kKinds[] = {"NONE", "FOSSIL", "UART", "INVALID"};
  *out << kKinds[static_cast<int>(o.kind)] << " fossil_port " << o.fossil_port << " base "
       << std::hex << o.base << std::dec << " irq " << o.irq;
}

namespace {

using Kind = PortOption::Kind;

TEST(PortOption, EachWordNamesAPathOrNone) {
  struct Case {
    const char* word;
    PortOption expected;
  };
  const Case cases[] = {
      {"PORT:F:1", {.kind = Kind::FOSSIL, .fossil_port = 0}},
      {"port:f:2", {.kind = Kind::FOSSIL, .fossil_port = 1}},
      {"Port:F:4", {.kind = Kind::FOSSIL, .fossil_port = 3}},
      // No digit after the second colon: port 0 less one, as the digit's value is taken.
      {"Port:F:", {.kind = Kind::FOSSIL, .fossil_port = 0xFFCF}},
      {"PORT:3F8:4", {.kind = Kind::UART, .base = 0x3F8, .irq = 4}},
      {"port:2f8:3", {.kind = Kind::UART, .base = 0x2F8, .irq = 3}},
      {"PORT:2E8:7", {.kind = Kind::UART, .base = 0x2E8, .irq = 7}},
      {"PORT:3F8:-1", {.kind = Kind::UART, .base = 0x3F8, .irq = 0}},  // no digits are 0
      {"PORT:3F8", {.kind = Kind::INVALID}},
      {"PORT:F", {.kind = Kind::INVALID}},
      {"PORT", {.kind = Kind::INVALID}},
      {"PORT:3F8:4:1", {.kind = Kind::INVALID}},
      {"PORT:F:1:2", {.kind = Kind::INVALID}},
      {"PORT:2F8:8", {.kind = Kind::INVALID}},
      {"PORT:2F8:9", {.kind = Kind::INVALID}},
      // Only the first 15 characters are read: the third colon is beyond them.
      {"PORT:3F8:4......:1", {.kind = Kind::UART, .base = 0x3F8, .irq = 4}},
      // The colons are looked for among the first 12 characters only: the 12th is the last
      // counted, the 13th is part of the third field.
      {"PORT:F.....:2", {.kind = Kind::FOSSIL, .fossil_port = 1}},   // second colon 12th
      {"PORT:F......:2", {.kind = Kind::INVALID}},                   // second colon 13th
      {"PORT:F:2...:9", {.kind = Kind::INVALID}},                    // third colon 12th
      {"PORT:F:2....:9", {.kind = Kind::FOSSIL, .fossil_port = 1}},  // third colon 13th
      // PORT anywhere in the word makes it an option, and its second field starts after the
      // first five characters whatever they are: here it is empty, a UART at base 0.
      {"XPORT:F:1", {.kind = Kind::UART, .base = 0, .irq = 1}},
      {"/N", {}},
      {"COM1", {}},
      {"", {}},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(parse_port_option(k.word), k.expected) << k.word;
  }
}

TEST(PortOption, WordTwoIsReadBeforeWordOneAndAnAbsentWordIsPassedOver) {
  EXPECT_EQ(parse_port_option("PORT:3F8:4", "PORT:2F8:3").base, 0x2F8);
  EXPECT_EQ(parse_port_option("PORT:3F8:4", "COM1").base, 0x3F8);
  EXPECT_EQ(parse_port_option(std::nullopt, "PORT:F:2").fossil_port, 1);
  EXPECT_EQ(parse_port_option(std::nullopt, std::nullopt).kind, Kind::NONE);
}

}  // namespace
}  // namespace qpool::door
