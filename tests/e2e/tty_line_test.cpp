// The real door serving a caller on a serial device through its UART driver, on the bundled demo
// pool: the device is a pseudo-terminal's slave, named as COM1's line by QPOOL_COM1, and the test
// is the caller at its master. A pty has no modem lines, so the door counts the carrier present
// until the master closes.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "support/demo_call.hpp"
#include "support/line_run.hpp"

namespace qpool::test {
namespace {

using namespace std::chrono_literals;

// The two ways a BBS names the port: its drop file's COM number, or a PORT option with the
// UART's base address and IRQ (which wins over the drop file's COM2).
struct TtyCall {
  const char* name;
  const char* com;
  std::vector<std::string> args;
};

const TtyCall kCalls[] = {
    {"DoorSysCom1", "COM1:", {"DOOR.SYS"}},
    {"PortOption3F8", "COM2:", {"DOOR.SYS", "PORT:3F8:4"}},
};

void PrintTo(const TtyCall& call, std::ostream* out) { *out << call.name; }

class TtyLine : public ::testing::TestWithParam<TtyCall> {
 protected:
  LineOptions options() const {
    return {
        .dir = pool_.path(), .args = GetParam().args, .env = {}, .line = CallerLine::PTY_DEVICE};
  }
  DemoPool pool_{GetParam().com};
};

// The device's settings come back at the end, except HUPCL, which the door leaves off so that
// closing the device never drops DTR by itself.
void expect_device_settings_given_back(const LineRun& run) {
  termios before = run.modes_before();
  const termios& after = run.modes_after();
  EXPECT_EQ(after.c_cflag & HUPCL, 0u);
  before.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
  EXPECT_TRUE(same_modes(before, after))
      << "before: " << describe_modes(before) << "\nafter:  " << describe_modes(after);
}

TEST_P(TtyLine, ACallerPlaysMakeSelectionsToTheFarewell) {
  const auto before = pool_.files();
  LineRun run(options());
  ASSERT_TRUE(reach_make_selections(run));
  ASSERT_TRUE(pick_and_leave(run));
  expect_ended_at_the_farewell(run, pool_, before);
  expect_device_settings_given_back(run);
}

// The caller's side closes in the middle of make selections: the door sees the line gone, ends
// the call as a lost carrier (exit code 1) within the carrier watch's ten samples, and leaves the
// pool's files as they were.
TEST_P(TtyLine, TheOtherSideHangingUpMidScreenEndsTheDoorWithNothingSaved) {
  const auto before = pool_.files();
  LineRun run(options());
  ASSERT_TRUE(reach_make_selections(run));
  run.type("12");
  const auto start = std::chrono::steady_clock::now();
  run.hang_up();
  const PtyExit end = run.wait_exit(30s);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(end.exited) << "signal " << end.signal << (end.killed ? " (killed)" : "");
  EXPECT_EQ(end.code, 1) << run.errors();
  EXPECT_LT(took, 15s);
  EXPECT_EQ(changed_files(before, pool_.files()), "");
  EXPECT_TRUE(run.session_gone());
}

INSTANTIATE_TEST_SUITE_P(Com1, TtyLine, ::testing::ValuesIn(kCalls),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qpool::test
