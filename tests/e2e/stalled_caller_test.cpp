// A caller who types far ahead and then stops reading, so that the door's output fills the line
// and the door waits in a send: on COM1 (a pseudo-terminal's slave, named by QPOOL_COM1), where
// the UART driver's ring fills too, and on a socket as standard I/O (its buffers made small), where
// the FOSSIL driver's does. A BBS that shuts down (SIGTERM) or breaks the call
// (SIGINT) then has the call ended, its files untouched and the line given back within 4 s
// (Synchronet kills a door about 5 s after its SIGTERM), without the door spinning meanwhile. A
// caller who reads again reads the closing message after the screens, never inside an escape
// sequence, and a socket then ends with an end of file, not a reset.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>

#include "support/demo_call.hpp"
#include "support/line_run.hpp"

namespace qpool::test {
namespace {

using namespace std::chrono_literals;

// The instructions, both pages and back to the menu, again and again: far more than the pty, the
// wire and the driver's ring hold together.
std::string flood() {
  std::string keys = "i";
  for (int i = 0; i < 133; ++i) keys += "  i";
  return keys + " ";
}

struct Line {
  const char* name;
  CallerLine line;
};
void PrintTo(const Line& line, std::ostream* out) { *out << line.name; }

// A Unix socket: a TCP socket as small as this one would wait for its zero-window probe, seconds
// apart once backed off, before it took more after the caller read again.
const Line kLines[] = {{"Com1Pty", CallerLine::PTY_DEVICE},
                       {"SocketOnStdio", CallerLine::SOCKET_ON_STDIO}};

LineOptions stalled_call(DemoPool& pool, const Line& line) {
  LineOptions options{.dir = pool.path(), .args = {"DOOR.SYS"}, .env = {}, .line = line.line};
  if (line.line == CallerLine::SOCKET_ON_STDIO) {
    options.args = {"DOOR.SYS", "PORT:F:1"};
    options.socket_buffer = 4096;  // the door's output fills the line after a few screens
  }
  return options;
}

// Starts the call and stops reading once the flood is typed; the door is then stuck in a send.
void stop_reading_at_the_menu(LineRun& run) {
  ASSERT_TRUE(run.wait_for("M A I N     M E N U", 30s)) << run.screen().text() << run.errors();
  run.type(flood());
  std::this_thread::sleep_for(1500ms);
}

// True when `bytes` ends inside an ESC sequence (after ESC, or before a control sequence's final
// byte), so that what a terminal reads next would be taken as part of it.
bool ends_inside_a_sequence(std::string_view bytes) {
  enum { kText, kEscape, kControl } at = kText;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (at == kText) {
      at = b == 0x1B ? kEscape : kText;
    } else if (at == kEscape) {
      at = b == '[' ? kControl : (b == 0x1B ? kEscape : kText);
    } else if (b >= 0x40 && b <= 0x7E) {
      at = kText;
    }
  }
  return at != kText;
}

struct Stop {
  const char* name;
  int signal;
};
void PrintTo(const Stop& stop, std::ostream* out) { *out << stop.name; }

class StalledCaller : public ::testing::TestWithParam<std::tuple<Line, Stop>> {
 protected:
  DemoPool pool_{"COM1:"};
};

TEST_P(StalledCaller, IsLetGoWithin4sOfTheSignalWithoutSpinning) {
  const auto& [line, stop] = GetParam();
  LineRun run(stalled_call(pool_, line));
  const auto before = pool_.files();
  stop_reading_at_the_menu(run);
  const long cpu_before = run.cpu_ms();
  run.send_signal(stop.signal);
  ASSERT_TRUE(run.ended_within(4s)) << "still running 4 s after the signal";
  EXPECT_LT(run.cpu_ms() - cpu_before, 300) << "ms of processor time after the signal";
  const PtyExit end = run.wait_exit();
  EXPECT_TRUE(end.exited) << "signal " << end.signal;
  EXPECT_EQ(end.code, 1) << run.errors();
  EXPECT_EQ(changed_files(before, pool_.files()), "");
  EXPECT_TRUE(run.session_gone());
  if (!run.on_pty()) return;
  termios was = run.modes_before();
  was.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
  EXPECT_TRUE(same_modes(was, run.modes_after()))
      << "before: " << describe_modes(was) << "\nafter:  " << describe_modes(run.modes_after());
}

INSTANTIATE_TEST_SUITE_P(Signals, StalledCaller,
                         ::testing::Combine(::testing::ValuesIn(kLines),
                                            ::testing::Values(Stop{"Sigterm", SIGTERM},
                                                              Stop{"Sigint", SIGINT})),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  std::get<1>(info.param).name;
                         });

// The caller reads again just after the BBS broke the call off (SIGINT), while the door closes:
// the rest of the screen under way was dropped where no escape sequence is left open, and the
// closing message comes last, whole.
class StalledCallerReadsAgain : public ::testing::TestWithParam<Line> {};

TEST_P(StalledCallerReadsAgain, GetsTheClosingMessageAfterNoHalfSequence) {
  DemoPool pool("COM1:");
  LineRun run(stalled_call(pool, GetParam()));
  stop_reading_at_the_menu(run);
  const auto start = std::chrono::steady_clock::now();
  run.send_signal(SIGINT);
  std::this_thread::sleep_for(300ms);
  const PtyExit end = run.wait_exit(10s);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
  EXPECT_EQ(end.code, 1) << run.errors();
  const std::string message = "Returning to system, Please wait...      \r\n";
  const std::size_t at = run.output().rfind(message);
  ASSERT_NE(at, std::string::npos) << run.output().substr(run.output().size() - 200);
  EXPECT_EQ(at + message.size(), run.output().size()) << "the message comes last";
  EXPECT_FALSE(ends_inside_a_sequence(std::string_view(run.output()).substr(0, at)))
      << run.output().substr(at > 40 ? at - 40 : 0, 40);
  EXPECT_TRUE(run.screen().shows("Returning to system, Please wait...")) << run.screen().text();
  EXPECT_FALSE(run.line_was_reset()) << "the line ended with a reset, not an end of file";
}

INSTANTIATE_TEST_SUITE_P(Lines, StalledCallerReadsAgain, ::testing::ValuesIn(kLines),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qpool::test
