// A caller on COM1 (a pseudo-terminal's slave, named by QPOOL_COM1) who types far ahead while the
// door reads no key: the driver's receive ring stops at 96 bytes, and the rest waits in the pty
// while RTS is low, as a modem that honours RTS would keep it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/demo_call.hpp"
#include "support/line_run.hpp"

namespace qpool::test {
namespace {

using namespace std::chrono_literals;

// Keys typed during the 8 s version screen, more than the driver's ring stops at (96) and more
// than it holds, all reach the game in order: RTS holds the rest in the pty while the ring is
// full, as a modem that honours RTS would. The x's are keys the main menu ignores; the last keys
// make the period's picks, confirm them, quit and pass the pickmasters.
TEST(UartTypeAhead, BeyondTheRingsStopAllArrivesInOrder) {
  for (const std::size_t count : {97, 300}) {
    DemoPool pool("COM1:");
    const auto before = pool.files();
    LineRun run(
        {.dir = pool.path(), .args = {"DOOR.SYS"}, .env = {}, .line = CallerLine::PTY_DEVICE});
    ASSERT_TRUE(run.wait_for("Version", 30s)) << run.screen().text() << run.errors();
    const std::string last = "M1T22YQ ";
    run.type(std::string(count - last.size(), 'x') + last);
    ASSERT_TRUE(run.wait_for("Thanks for playing", 30s)) << count << "\n" << run.screen().text();
    expect_ended_at_the_farewell(run, pool, before);
  }
}

}  // namespace
}  // namespace qpool::test
