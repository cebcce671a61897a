// A caller on COM1 (a pty) whose DOOR.SYS gives no minutes left: at the first key poll after the
// wall clock's minute turns (within a minute of the start), the call ends with the whole " time
// Expired!" message, on the real door's UART path. It runs under `make long-test` (it skips unless
// QPOOL_LONG_TESTS is set); the same close is tested on the simulated machine in `make test`.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

#include "support/demo_call.hpp"
#include "support/drop_file_text.hpp"
#include "support/line_run.hpp"

namespace qpool::test {
namespace {

using namespace std::chrono_literals;

TEST(TimeExpiredOnCom1, TheClosingMessageArrivesWhole) {
  if (std::getenv("QPOOL_LONG_TESTS") == nullptr) GTEST_SKIP() << "a long test: make long-test";
  DemoPool pool("COM1:");
  std::ofstream(pool.path() / "DOOR.SYS", std::ios::binary | std::ios::trunc)
      << DoorSys::remote("COM1:", "DANA WHITLOCK").set(19, "0").text();  // line 19: minutes left
  const auto before = pool.files();
  LineRun run(
      {.dir = pool.path(), .args = {"DOOR.SYS"}, .env = {}, .line = CallerLine::PTY_DEVICE});
  ASSERT_TRUE(run.wait_for("time Expired!", 90s)) << run.screen().text() << run.errors();
  const PtyExit end = run.wait_exit(30s);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.code, 1) << run.errors();
  const std::string message = "\r\n\a Returning to system, time Expired!";
  ASSERT_GE(run.output().size(), message.size());
  EXPECT_EQ(run.output().substr(run.output().size() - message.size()), message);
  EXPECT_EQ(changed_files(before, pool.files()), "");
}

}  // namespace
}  // namespace qpool::test
