// The real door serving a caller on standard input and output through its FOSSIL driver (a BBS
// that redirects the door's standard I/O to the caller), on the bundled demo pool: the caller's
// socket, or a pseudo-terminal in its cooked default that is also the door's controlling terminal.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <ostream>
#include <string>
#include <tuple>

#include "support/demo_call.hpp"
#include "support/line_run.hpp"

namespace qpool::test {
namespace {

using namespace std::chrono_literals;

struct StdioLine {
  const char* name;
  CallerLine line;
};
void PrintTo(const StdioLine& line, std::ostream* out) { *out << line.name; }

const StdioLine kLines[] = {
    {"Socket", CallerLine::SOCKET_ON_STDIO},
    {"Pty", CallerLine::PTY_ON_STDIO},
};

LineOptions fossil_call(const DemoPool& pool, CallerLine line) {
  // A remote caller: the drop file names a COM port, the option puts it on FOSSIL port 0.
  return {.dir = pool.path(), .args = {"DOOR.SYS", "PORT:F:1"}, .env = {}, .line = line};
}

// A pty handed over as the caller's line is raw for the call and in its cooked modes again after.
void expect_line_given_back(const LineRun& run) {
  if (!run.on_pty()) return;
  EXPECT_TRUE(same_modes(run.modes_before(), run.modes_after()))
      << "before: " << describe_modes(run.modes_before())
      << "\nafter:  " << describe_modes(run.modes_after());
}

class FossilLine : public ::testing::TestWithParam<StdioLine> {
 protected:
  DemoPool pool_{"COM1:"};
};

TEST_P(FossilLine, ACallerOnStandardIoPlaysMakeSelectionsToTheFarewell) {
  const auto before = pool_.files();
  LineRun run(fossil_call(pool_, GetParam().line));
  ASSERT_TRUE(reach_make_selections(run));
  ASSERT_TRUE(pick_and_leave(run));
  expect_ended_at_the_farewell(run, pool_, before);
  expect_line_given_back(run);
}

INSTANTIATE_TEST_SUITE_P(Stdio, FossilLine, ::testing::ValuesIn(kLines),
                         [](const auto& info) { return std::string(info.param.name); });

// The ways a caller leaves in the middle of make selections: hanging up, or the BBS's signals
// (SIGHUP for a hang-up it saw, SIGTERM when it shuts down). A door started with SIGHUP ignored
// learns of the hang-up from the line alone.
struct Leaving {
  const char* name;
  int signal;  // 0: the caller's side of the line closes
  bool sighup_ignored = false;
};
void PrintTo(const Leaving& way, std::ostream* out) { *out << way.name; }

const Leaving kWays[] = {
    {"HangUp", 0}, {"HangUpWithSighupIgnored", 0, true}, {"Sighup", SIGHUP}, {"Sigterm", SIGTERM}};

bool sent_a_closing_message(const std::string& output) {
  return output.find("Returning to system, Please wait...") != std::string::npos ||
         output.find("Sysop has requested your return to the board...") != std::string::npos;
}

class FossilCallerLeaves : public ::testing::TestWithParam<std::tuple<StdioLine, Leaving>> {
 protected:
  DemoPool pool_{"COM1:"};
};

// The door ends with code 1 and saves nothing of the call; a caller still on the line after
// SIGTERM reads a closing message, one who hung up gets none.
TEST_P(FossilCallerLeaves, MidScreenEndsTheDoorWithNothingSaved) {
  const auto& [line, way] = GetParam();
  const auto before = pool_.files();
  LineOptions options = fossil_call(pool_, line.line);
  options.sighup_ignored = way.sighup_ignored;
  LineRun run(options);
  ASSERT_TRUE(reach_make_selections(run));
  run.type("12");
  const auto start = std::chrono::steady_clock::now();
  if (way.signal == 0) {
    run.hang_up();
  } else {
    run.send_signal(way.signal);
  }
  const PtyExit end = run.wait_exit(20s);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(end.exited) << "signal " << end.signal;
  EXPECT_EQ(end.code, 1) << run.errors();
  EXPECT_LT(took, 12s);
  EXPECT_EQ(changed_files(before, pool_.files()), "");  // nothing saved, nothing left behind
  EXPECT_TRUE(run.session_gone());
  if (way.signal == SIGHUP) {
    EXPECT_FALSE(sent_a_closing_message(run.output()));
  }
  if (way.signal == SIGTERM) {
    EXPECT_TRUE(sent_a_closing_message(run.output())) << run.output();
    // And which: SIGTERM at a prompt is the sysop's F8, so the caller is told the sysop ended it.
    EXPECT_NE(run.output().find("\r\n\aSysop has requested your return to the board..."),
              std::string::npos)
        << run.output();
  }
  if (way.signal != 0) expect_line_given_back(run);
}

INSTANTIATE_TEST_SUITE_P(Stdio, FossilCallerLeaves,
                         ::testing::Combine(::testing::ValuesIn(kLines),
                                            ::testing::ValuesIn(kWays)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  std::get<1>(info.param).name;
                         });

TEST(FossilPort, AFossilPortWhoseDeviceCannotBeOpenedSaysWhichAndEnds) {
  DemoPool pool("COM1:");
  LineRun run({.dir = pool.path(),
               .args = {"DOOR.SYS", "PORT:F:2"},
               .env = {"QPOOL_COM2=/nonexistent/tty"}});
  const PtyExit end = run.wait_exit();
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.code, 1);
  EXPECT_NE(run.errors().find("/nonexistent/tty: No such file or directory"), std::string::npos)
      << run.errors();
}

}  // namespace
}  // namespace qpool::test
