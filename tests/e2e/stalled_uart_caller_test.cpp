// A caller on COM1 (a pseudo-terminal's slave, named by QPOOL_COM1) who types far ahead and then
// stops reading, so that the door's output fills the line and its UART driver's ring and the door
// waits in a send. A BBS that shuts down (SIGTERM) or breaks the call (SIGINT) then has the call
// ended, its files untouched and the line given back within 4 s (Synchronet kills a door about
// 5 s after its SIGTERM), without the door spinning meanwhile. A caller who reads again reads the
// closing message after the screens, never inside an escape sequence.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>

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

LineOptions com1_call(const DemoPool& pool) {
  return {.dir = pool.path(), .args = {"DOOR.SYS"}, .env = {}, .line = CallerLine::PTY_DEVICE};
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

class StalledUartCaller : public ::testing::TestWithParam<Stop> {
 protected:
  DemoPool pool_{"COM1:"};
};

TEST_P(StalledUartCaller, IsLetGoWithin4sOfTheSignalWithoutSpinning) {
  const auto before = pool_.files();
  LineRun run(com1_call(pool_));
  stop_reading_at_the_menu(run);
  const long cpu_before = run.cpu_ms();
  run.send_signal(GetParam().signal);
  ASSERT_TRUE(run.ended_within(4s)) << "still running 4 s after the signal";
  EXPECT_LT(run.cpu_ms() - cpu_before, 300) << "ms of processor time after the signal";
  const PtyExit end = run.wait_exit();
  EXPECT_TRUE(end.exited) << "signal " << end.signal;
  EXPECT_EQ(end.code, 1) << run.errors();
  EXPECT_EQ(changed_files(before, pool_.files()), "");
  EXPECT_TRUE(run.session_gone());
  termios was = run.modes_before();
  was.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
  EXPECT_TRUE(same_modes(was, run.modes_after()))
      << "before: " << describe_modes(was) << "\nafter:  " << describe_modes(run.modes_after());
}

INSTANTIATE_TEST_SUITE_P(Signals, StalledUartCaller,
                         ::testing::Values(Stop{"Sigterm", SIGTERM}, Stop{"Sigint", SIGINT}),
                         [](const auto& info) { return std::string(info.param.name); });

// The caller reads again just after the BBS broke the call off (SIGINT), while the door closes:
// the rest of the screen under way was dropped where no escape sequence is left open, and the
// closing message comes last, whole.
TEST(StalledUartCallerReadsAgain, GetsTheClosingMessageAfterNoHalfSequence) {
  DemoPool pool("COM1:");
  LineRun run(com1_call(pool));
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
}

}  // namespace
}  // namespace qpool::test
