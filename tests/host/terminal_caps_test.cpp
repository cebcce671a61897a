// What a terminal is sent comes from its terminfo entry without the entry's padding marks: they
// are delays for tputs, and written as they stand they show on the screen as text.
#include "host/terminal_caps.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace qpool::host {
namespace {

TEST(TerminalCapsPadding, MarksAreLeftOutAndEverythingElseKept) {
  const std::pair<const char*, const char*> cases[] = {
      {"\x1b[H\x1b[J$<50>", "\x1b[H\x1b[J"},
      {"\x1b[%i%p1%d;%p2%dH$<5>", "\x1b[%i%p1%d;%p2%dH"},
      {"$<2>\x1b[5m", "\x1b[5m"},
      {"\x1b[K$<3*>x$<2.5/>y$<1.*/>", "\x1b[Kxy"},
      {"$<x>", "$<x>"},
      {"$<5", "$<5"},
      {"$5>", "$5>"},
      {"$<>", "$<>"},
      {"$$<1>", "$"},
      {"", ""},
  };
  for (const auto& [cap, shown] : cases) EXPECT_EQ(without_padding(cap), shown) << cap;
}

// vt100's entry pads its cursor address, clear, bold, blink and reverse.
TEST(TerminalCapsPadding, ATerminalWhoseEntryPadsGetsNoMarks) {
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  const TerminalCaps caps = TerminalCaps::load("vt100", null);
  ::close(null);
  EXPECT_EQ(caps.address(2, 4), "\x1b[3;5H");
  EXPECT_EQ(caps.clear, "\x1b[H\x1b[J");
  const auto padded = [](const std::string& text) { return text.find("$<") != std::string::npos; };
  for (const std::string& change : caps.attribute) EXPECT_FALSE(padded(change)) << change;
  for (const std::string& address : caps.cup) ASSERT_FALSE(padded(address)) << address;
  EXPECT_FALSE(padded(caps.enter + caps.leave + caps.normal + caps.ring));
}

}  // namespace
}  // namespace qpool::host
