// The real door with a caller on a socket while its controlling terminal, where the sysop's screen
// is drawn, is a pseudo-terminal nobody reads (a BBS that hands the door a terminal and forgets
// it, a sysop's session that stalls). The terminal stops taking bytes after a few pages; the call
// must go on as if it were read. Two calls run side by side on the same machine, one with such a
// terminal and one without any, and the caller's keys are timed in turn on each, so that a busy
// machine slows both alike.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/demo_call.hpp"
#include "support/line_run.hpp"

namespace qpool::test {
namespace {

using namespace std::chrono_literals;
using Micros = std::chrono::microseconds;

// A pick's echo ends with the cursor back at the prompt of make selections.
constexpr std::string_view kPickEchoed = "\x1b[23;66H";
constexpr std::string_view kPrompt = "Q (Quit): ";
constexpr std::string_view kMenu = "M A I N     M E N U";
// Each round goes to the main menu and back, two whole screens on the caller's line and the
// sysop's terminal alike, so that the unread terminal is full after the first few rounds.
constexpr int kRounds = 20;

LineOptions socket_call(const DemoPool& pool, bool unread_terminal) {
  return {.dir = pool.path(),
          .args = {"DOOR.SYS", "PORT:F:1", "--local-screen"},
          .env = {"TERM=xterm-256color", "LANG=C.UTF-8"},
          .line = CallerLine::SOCKET_ON_STDIO,
          .unread_terminal = unread_terminal};
}

// Types `key` and waits for `reply` after what the line had brought; the time it took.
std::optional<Micros> time_key(LineRun& run, char key, std::string_view reply) {
  const std::size_t from = run.output().size();
  const auto start = std::chrono::steady_clock::now();
  run.type(std::string(1, key));
  if (!run.wait_for_bytes(reply, from, 10s)) return std::nullopt;
  return std::chrono::duration_cast<Micros>(std::chrono::steady_clock::now() - start);
}

Micros median(std::vector<Micros> samples) {
  std::sort(samples.begin(), samples.end());
  return samples.empty() ? Micros::max() : samples[samples.size() / 2];
}

// One call of the pair: its pool, its run and the times of its picks.
struct TimedCall {
  explicit TimedCall(bool unread_terminal)
      : before(pool.files()), run(socket_call(pool, unread_terminal)) {}

  // Three timed picks, then Q to the main menu (nothing saved) and M to make them again.
  ::testing::AssertionResult pick_round() {
    for (const char pick : {'1', 'T', '2'}) {
      const auto took = time_key(run, pick, kPickEchoed);
      if (!took) return ::testing::AssertionFailure() << "no echo of pick " << pick;
      samples.push_back(*took);
    }
    if (!time_key(run, 'Q', kMenu)) return ::testing::AssertionFailure() << "no main menu";
    if (!time_key(run, 'M', kPrompt)) return ::testing::AssertionFailure() << "no selections";
    return ::testing::AssertionSuccess();
  }

  DemoPool pool{"COM1:"};
  std::map<std::string, std::string> before;
  LineRun run;
  std::vector<Micros> samples;
};

// What the door has drawn on the unread terminal, read now.
std::string read_terminal(int master) {
  std::string bytes;
  char buffer[4096];
  for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
  return bytes;
}

TEST(UnreadSysopTerminal, TheCallersEchoStaysAsFastAsWithoutTheSysopsScreen) {
  TimedCall headless(false);
  TimedCall unread(true);
  ASSERT_TRUE(reach_make_selections(headless.run));
  ASSERT_TRUE(reach_make_selections(unread.run));
  for (int round = 0; round < kRounds; ++round) {
    ASSERT_TRUE(headless.pick_round()) << "round " << round;
    ASSERT_TRUE(unread.pick_round()) << "round " << round;
  }
  ASSERT_TRUE(pick_and_leave(headless.run));
  ASSERT_TRUE(pick_and_leave(unread.run));
  // The door did draw its screen on the terminal: the screen switch, and pages of it.
  fcntl(unread.run.terminal_master(), F_SETFL, O_NONBLOCK);
  const std::string drawn = read_terminal(unread.run.terminal_master());
  EXPECT_NE(drawn.find("\x1b[?1049h"), std::string::npos);
  EXPECT_GT(drawn.size(), 8192u);
  expect_ended_at_the_farewell(headless.run, headless.pool, headless.before);
  expect_ended_at_the_farewell(unread.run, unread.pool, unread.before);
  // Medians compared generously (a millisecond of slack beside three times as long), so that a
  // machine busy with other tests cannot fail it; a door that waits for the terminal gives no
  // echo at all.
  const Micros with_terminal = median(unread.samples);
  const Micros without = median(headless.samples);
  ::testing::Test::RecordProperty("median_us_unread_terminal",
                                  std::to_string(with_terminal.count()));
  ::testing::Test::RecordProperty("median_us_no_terminal", std::to_string(without.count()));
  EXPECT_LT(with_terminal, 50ms);
  EXPECT_LE(with_terminal, 3 * without + 1ms)
      << with_terminal.count() << " us against " << without.count() << " us";
}

// The signals that end the door while its terminal takes nothing: SIGTERM (a BBS shutting down,
// which sends SIGKILL some seconds later) ends the call through its closing path, SIGQUIT ends the
// process through the console's handler; either within four seconds, the terminal's modes given
// back although it took none of the door's last bytes.
struct Ending {
  const char* name;
  int signal;
};
void PrintTo(const Ending& ending, std::ostream* out) { *out << ending.name; }

class UnreadSysopTerminalSignal : public ::testing::TestWithParam<Ending> {};

// The modes a pseudo-terminal starts with, which the door found on its terminal.
termios fresh_terminal_modes() {
  int master = -1;
  int slave = -1;
  termios modes{};
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) == 0) tcgetattr(slave, &modes);
  ::close(master);
  ::close(slave);
  return modes;
}

TEST_P(UnreadSysopTerminalSignal, EndsTheDoorWithinFourSecondsWithTheModesBack) {
  DemoPool pool("COM1:");
  LineRun run(socket_call(pool, true));
  ASSERT_TRUE(reach_make_selections(run));
  for (int round = 0; round < 8; ++round) {  // screens enough to fill the terminal
    ASSERT_TRUE(time_key(run, 'Q', kMenu));
    ASSERT_TRUE(time_key(run, 'M', kPrompt));
  }
  const auto start = std::chrono::steady_clock::now();
  run.send_signal(GetParam().signal);
  const PtyExit end = run.wait_exit(20s);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
  if (GetParam().signal == SIGTERM) {
    EXPECT_TRUE(end.exited) << "signal " << end.signal;
    EXPECT_EQ(end.code, 1) << run.errors();
  } else {
    EXPECT_EQ(end.signal, GetParam().signal);
  }
  termios after{};
  ASSERT_EQ(tcgetattr(run.terminal_master(), &after), 0);
  EXPECT_TRUE(same_modes(fresh_terminal_modes(), after)) << describe_modes(after);
}

const Ending kEndings[] = {{"Sigterm", SIGTERM}, {"Sigquit", SIGQUIT}};
INSTANTIATE_TEST_SUITE_P(Signals, UnreadSysopTerminalSignal, ::testing::ValuesIn(kEndings),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qpool::test
