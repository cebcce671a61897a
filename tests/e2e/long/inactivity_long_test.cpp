// Calls left idle on the real door, which run for more than six minutes each: a caller who sits
// at the main menu is warned and then disconnected at the times of the door's idle clock, and a
// call nobody takes part in ends by itself. They run under `make long-test` (they skip unless
// QPOOL_LONG_TESTS is set); the same rules are tested on the simulated clock in `make test`.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "support/demo_call.hpp"
#include "support/drop_file_text.hpp"
#include "support/line_run.hpp"

namespace qpool::test {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

// The door's idle minute: 59 tick-seconds of 19 ticks of the PC's 18.2065 Hz timer.
constexpr double kIdleMinuteSeconds = 59.0 * 19.0 / 18.2065;
constexpr const char* kTimeoutMessage = "\r\n\aAutomatic disconnect, Keyboard Timeout!";
// The idle clock starts just after the program does and counts whole tick-seconds: an idle
// minute falls within this much of its time measured from the program's start.
constexpr double kEarly = 2.0;
constexpr double kLate = 3.0;

// Skips the test unless the long tests were asked for.
template <typename Base>
class LongTest : public Base {
 protected:
  void SetUp() override {
    if (std::getenv("QPOOL_LONG_TESTS") == nullptr) GTEST_SKIP() << "a long test: make long-test";
  }
};

::testing::AssertionResult at_idle_minute(milliseconds when, int minute) {
  const double seconds = static_cast<double>(when.count()) / 1000.0;
  const double due = minute * kIdleMinuteSeconds;
  if (seconds >= due - kEarly && seconds <= due + kLate) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "at " << seconds << " s, idle minute " << minute << " is due at " << due << " s";
}

// The offsets of the bells in `output` from `from` on.
std::vector<std::size_t> bells(const std::string& output, std::size_t from) {
  std::vector<std::size_t> at;
  for (std::size_t i = output.find('\a', from); i != std::string::npos;
       i = output.find('\a', i + 1)) {
    at.push_back(i);
  }
  return at;
}

// A caller on COM1 (a pty) reaches the main menu and types nothing more: a bell at idle minutes
// 2, 3, 4 and 5, and at minute 6 (about 6 min 10 s) the bell, the disconnect message and the end
// of the call, with nothing saved.
using IdleCall = LongTest<::testing::Test>;

TEST_F(IdleCall, ACallerAtTheMainMenuIsWarnedAndThenDisconnected) {
  DemoPool pool("COM1:");
  const auto before = pool.files();
  LineRun run(
      {.dir = pool.path(), .args = {"DOOR.SYS"}, .env = {}, .line = CallerLine::PTY_DEVICE});
  ASSERT_TRUE(run.wait_for("M A I N     M E N U", 30s)) << run.screen().text();
  const std::size_t menu_end = run.output().size();
  ASSERT_TRUE(run.wait_for("Automatic disconnect, Keyboard Timeout!", 7min)) << run.screen().text();
  const PtyExit end = run.wait_exit(30s);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.code, 1) << run.errors();

  const std::size_t message = run.output().find(kTimeoutMessage, menu_end);
  ASSERT_NE(message, std::string::npos);
  const std::vector<std::size_t> rung = bells(run.output(), menu_end);
  // Four warnings, the disconnect minute's bell, then the message's own.
  ASSERT_EQ(rung.size(), 6u);
  for (int minute = 2; minute <= 6; ++minute) {
    SCOPED_TRACE(minute);
    EXPECT_TRUE(at_idle_minute(run.arrival(rung[minute - 2]), minute));
  }
  EXPECT_EQ(rung[5], message + 2);
  EXPECT_TRUE(at_idle_minute(run.arrival(message), 6));
  EXPECT_EQ(changed_files(before, pool.files()), "");
  EXPECT_TRUE(run.session_gone());
}

// Nobody types at all, from the first screen on: the call ends at the disconnect minute by
// itself, on a caller's line that stays open (standard I/O through the FOSSIL driver) and on a
// local call with no terminal (a sysop's console that nobody watches).
struct SilentCall {
  const char* name;
  const char* com;
  std::vector<std::string> args;
  bool caller_reads_message;
};
void PrintTo(const SilentCall& call, std::ostream* out) { *out << call.name; }

const SilentCall kSilentCalls[] = {
    {"FossilStdio", "COM1:", {"DOOR.SYS", "PORT:F:1"}, true},
    {"HeadlessLocal", "COM0:", {"DOOR.SYS"}, false},
};

class NobodyThere : public LongTest<::testing::TestWithParam<SilentCall>> {};

TEST_P(NobodyThere, TheCallEndsByTheInactivityTimeout) {
  DemoPool pool(GetParam().com);
  const auto before = pool.files();
  const auto start = std::chrono::steady_clock::now();
  LineRun run({.dir = pool.path(), .args = GetParam().args, .env = {}});
  const PtyExit end = run.wait_exit(7min);
  const auto took =
      std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
  EXPECT_TRUE(end.exited) << (end.killed ? "still running after 7 minutes" : "signal");
  EXPECT_EQ(end.code, 1) << run.errors();
  EXPECT_TRUE(at_idle_minute(took, 6));
  if (GetParam().caller_reads_message) {
    EXPECT_NE(run.output().find(kTimeoutMessage), std::string::npos) << run.screen().text();
  }
  EXPECT_EQ(changed_files(before, pool.files()), "");
  EXPECT_TRUE(run.session_gone());
}

INSTANTIATE_TEST_SUITE_P(Long, NobodyThere, ::testing::ValuesIn(kSilentCalls),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qpool::test
