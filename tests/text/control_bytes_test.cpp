#include "text/control_bytes.hpp"

#include <gtest/gtest.h>

#include <string>

namespace qpool::text {
namespace {

// Every byte value: 00h-1Fh and 7Fh become a blank, every other byte (the CP437 characters of
// 80h-FFh among them) stays as it is.
TEST(ControlBytes, OnlyBytesBelow20hAnd7FhBecomeBlanks) {
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    const bool control = b < 0x20 || b == 0x7F;
    EXPECT_EQ(is_control_byte(c), control) << b;
    EXPECT_EQ(with_control_bytes_blanked(std::string(1, c)), std::string(1, control ? ' ' : c))
        << b;
  }
}

TEST(ControlBytes, ATextKeepsItsLengthAndItsOtherBytes) {
  using namespace std::string_literals;
  EXPECT_EQ(with_control_bytes_blanked("JO\x1b[2JSMITH\x07\x7f\xff\x8e"s),
            "JO [2JSMITH  \xff\x8e"s);
  EXPECT_EQ(with_control_bytes_blanked("\x1b\x1b\x1b"), "   ");
  EXPECT_EQ(with_control_bytes_blanked(""), "");
}

}  // namespace
}  // namespace qpool::text
