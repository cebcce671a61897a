// The plain text of what the door writes through DOS, as the headless log and the sysop's terminal
// keep it.
#include "text/ansi_stripper.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace qpool::text {
namespace {

std::string plain_of(const std::vector<std::string_view>& writes) {
  AnsiStripper stripper;
  std::string out;
  for (std::string_view w : writes) {
    stripper.append_plain({reinterpret_cast<const std::uint8_t*>(w.data()), w.size()}, out);
  }
  return out;
}

TEST(AnsiStripper, KeepsTheTextAndLineFeedsOnly) {
  struct Case {
    std::vector<std::string_view> writes;
    std::string plain;
  };
  const Case cases[] = {
      {{"\x1b[2JCannot find GAME.CFG - Program Aborting\r\n"},
       "Cannot find GAME.CFG - Program Aborting\n"},
      {{"\x1b[1;31mred\x1b[0m plain"}, "red plain"},
      {{"a\x1b", "[1", "0;20Hb"}, "ab"},         // a sequence split between writes
      {{"a\x1b", "7b"}, "ab"},                   // Esc and one byte
      {{"bell\x07 tab\t end"}, "bell tab end"},  // other controls are left out
      {{"\xc4\xc4 \xb3"}, "── │"},               // CP437 becomes UTF-8
  };
  for (const Case& c : cases) EXPECT_EQ(plain_of(c.writes), c.plain) << c.plain;
}

}  // namespace
}  // namespace qpool::text
