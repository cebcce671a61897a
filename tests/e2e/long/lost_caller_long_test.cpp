// A caller's line lost at every screen of a scripted call and after every key the caller sends,
// on each kind of line, the calls side by side: each ends within a second with code 1, saves
// nothing unless the caller had quit with Q, damages nothing and gives the sysop's terminal back.
// Under `make long-test` only; `make test` runs a few of these cuts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <vector>

#include "support/lost_call.hpp"
#include "support/pool_versions.hpp"

namespace qpool::test {
namespace {

TEST(LostCallerSweep, EveryScreenAndEveryKeyOnEveryLine) {
  if (std::getenv("QPOOL_LONG_TESTS") == nullptr) GTEST_SKIP() << "a long test: make long-test";
  std::vector<Cut> cuts;
  for (LostLine line : {LostLine::SOCKET_AT_HANDLE, LostLine::STDIO_SOCKET,
                        LostLine::STDIO_SOCKET_WITH_SCREEN, LostLine::PTY_DEVICE}) {
    for (int screen = 0; screen < static_cast<int>(lost_call_screens().size()); ++screen) {
      cuts.push_back({.line = line, .screen = screen});
    }
    for (int key = 1; key <= lost_call_keys(); ++key) {
      cuts.push_back({.line = line, .screen = -1, .after_key = key});
    }
  }
  std::mutex failures;
  run_side_by_side(static_cast<int>(cuts.size()), 16, [&](int i) {
    const ::testing::AssertionResult ended =
        call_cut_ends_cleanly(cuts[static_cast<std::size_t>(i)]);
    const std::lock_guard hold(failures);
    EXPECT_TRUE(ended);
  });
}

}  // namespace
}  // namespace qpool::test
