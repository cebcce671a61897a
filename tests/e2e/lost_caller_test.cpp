// A caller's line lost at a few points of a scripted call, on each kind of line: the door ends
// within a second with code 1, saves nothing unless the caller had quit, damages nothing and gives
// the sysop's terminal back. The whole sweep (every screen, every key) runs under `make long-test`.
#include <gtest/gtest.h>

#include <ostream>

#include "support/lost_call.hpp"

namespace qpool::test {
void PrintTo(const Cut& cut, std::ostream* out) { *out << describe(cut); }

namespace {

class LostCaller : public ::testing::TestWithParam<Cut> {};

TEST_P(LostCaller, EndsAtOnceWithNothingLostOrDamaged) {
  EXPECT_TRUE(call_cut_ends_cleanly(GetParam()));
}

// On each line: during the title, in the middle of the picks, and right after the Q.
std::vector<Cut> quick_cuts() {
  std::vector<Cut> cuts;
  for (LostLine line : {LostLine::SOCKET_AT_HANDLE, LostLine::STDIO_SOCKET,
                        LostLine::STDIO_SOCKET_WITH_SCREEN, LostLine::PTY_DEVICE}) {
    cuts.push_back({.line = line, .screen = 0});
    cuts.push_back({.line = line, .screen = -1, .after_key = 3});
    cuts.push_back({.line = line, .screen = -1, .after_key = 7});
  }
  return cuts;
}

INSTANTIATE_TEST_SUITE_P(Cuts, LostCaller, ::testing::ValuesIn(quick_cuts()),
                         [](const auto& info) { return describe(info.param); });

}  // namespace
}  // namespace qpool::test
