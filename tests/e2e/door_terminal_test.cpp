// The real door started from a sysop's terminal: what it shows there, how it ends, and that it
// gives the terminal back as it found it on every way out.
#include <signal.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/drop_file_text.hpp"
#include "support/pty_run.hpp"
#include "support/temp_dir.hpp"

namespace qpool::test {
namespace {

using namespace std::chrono_literals;

// A DOOR.SYS for a local call of JOHN Q CALLER with 19 minutes left and colour graphics.
std::vector<std::string> local_door_sys() {
  return DoorSys::local("JOHN Q CALLER").set(19, "19").lines();
}

class DoorOnTerminal : public ::testing::Test {
 protected:
  void write(const std::string& file, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    dir_.write(file, text);
  }

  // GAME.CFG naming DOOR.SYS in upper case, as a DOS sysop writes it, while the BBS wrote the
  // file in lower case; and a locked pool, which every caller leaves with code 0. (The scratch
  // folder's name is short: GAME.CFG keeps 58 characters of the drop file's path.)
  void write_local_call() {
    write("GAME.CFG",
          {"THE QUORVANDALE POOL", (dir_ / "DOOR.SYS").string(), "E2E TEST BBS", "", "", "1"});
    write("door.sys", local_door_sys());
    write("POOL.CFG", {"L", "1", "SYSOP NAME", "F"});
  }

  PtyOptions options(std::vector<std::string> args = {"1"}) const {
    return PtyOptions{.dir = dir_.path, .args = std::move(args), .env = {}};
  }

  static void expect_terminal_given_back(const PtyRun& run) {
    EXPECT_TRUE(same_modes(run.termios_before(), run.termios_after()))
        << "before: " << describe_modes(run.termios_before())
        << "\nafter:  " << describe_modes(run.termios_after());
    EXPECT_FALSE(run.screen().alternate_screen()) << "the terminal was left on the door's screen";
  }

  TempDir dir_;
};

TEST_F(DoorOnTerminal, WithoutGameCfgItSaysSoEndsWithCodeOneAndGivesTheTerminalBack) {
  PtyRun run(options());
  ASSERT_TRUE(run.wait_for("Cannot find GAME.CFG - Program Aborting")) << run.output();
  // Before the door knows its caller's line, the terminal it was started from may be that line:
  // the message goes to standard error, here the same terminal, and no screen of the door's is
  // drawn on it.
  EXPECT_FALSE(run.screen().alternate_screen());
  const PtyExit end = run.wait_exit();
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.code, 1);
  expect_terminal_given_back(run);
  EXPECT_EQ(run.screen().row_text(1), "Cannot find GAME.CFG - Program Aborting");
}

TEST_F(DoorOnTerminal, ALocalCallOpensTheDoorAndClosesItWithTheClosingMessage) {
  write_local_call();
  PtyRun run(options());
  const PtyExit end = run.wait_exit();
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.code, 0) << run.door_screen().text();
  EXPECT_TRUE(run.door_screen().shows("Returning to system, Please wait..."))
      << run.door_screen().text();
  EXPECT_FALSE(run.door_screen().shows("Cannot find")) << run.door_screen().text();
  expect_terminal_given_back(run);
}

TEST_F(DoorOnTerminal, CtrlCOnTheSysopsKeyboardEndsTheRunAndGivesTheTerminalBack) {
  write_local_call();
  PtyRun run(options());
  // Ctrl-C is a key once the door has taken the terminal (before, the terminal would make it a
  // SIGINT); it is the PC's Ctrl-Break, which counts once the door's handler is in place at the
  // open. It is typed once, when the title screen shows: typed again while the door gives the
  // terminal back on its way out, it would be a SIGINT again.
  ASSERT_TRUE(
      run.wait_until([](const PtyRun& r) { return (r.current_modes().c_lflag & ISIG) == 0; }));
  ASSERT_TRUE(run.wait_for("p r e s e n t s")) << run.screen().text();
  run.type("\x03");
  const bool ended = run.wait_ended(10s);
  const PtyExit end = run.wait_exit();
  EXPECT_TRUE(ended);
  EXPECT_TRUE(end.exited) << "signal " << end.signal;
  EXPECT_EQ(end.code, 1);  // the call ended; a locked pool left alone ends with code 0
  expect_terminal_given_back(run);
}

TEST_F(DoorOnTerminal, ASignalThatEndsTheProgramStillGivesTheTerminalBack) {
  for (int sig : {SIGQUIT, SIGSEGV, SIGABRT}) {
    SCOPED_TRACE(strsignal(sig));
    PtyOptions with = options();
    // The sanitizers would take the fatal signals for a report of their own.
    with.env = {"ASAN_OPTIONS=handle_segv=0:handle_abort=0:handle_sigbus=0:handle_sigfpe=0"};
    PtyRun run(with);
    ASSERT_TRUE(run.wait_for("Cannot find GAME.CFG")) << run.output();
    run.send_signal(sig);
    const PtyExit end = run.wait_exit();
    EXPECT_EQ(end.signal, sig);
    expect_terminal_given_back(run);
  }
}

// SIGTERM (a BBS shutting down), SIGHUP and SIGINT end the call through the door's own closing
// path: the process ends with the code of an ended call, never killed where it stood.
TEST_F(DoorOnTerminal, TheSignalsThatEndACallCloseTheDoorAndGiveTheTerminalBack) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(strsignal(sig));
    write_local_call();
    PtyRun run(options());
    ASSERT_TRUE(run.wait_for("p r e s e n t s")) << run.screen().text();
    run.send_signal(sig);
    EXPECT_TRUE(run.wait_ended(10s));
    const PtyExit end = run.wait_exit();
    EXPECT_TRUE(end.exited) << "signal " << end.signal;
    EXPECT_EQ(end.code, 1);
    expect_terminal_given_back(run);
  }
}

TEST_F(DoorOnTerminal, OnTheFossilOptionTheTerminalIsTheCallersAndGetsNoLocalScreen) {
  PtyRun run(options({"1", "port:f:1"}));
  const PtyExit end = run.wait_exit();
  EXPECT_EQ(end.code, 1);
  EXPECT_EQ(run.output().find("\x1b[?1049h"), std::string::npos) << "a local screen was drawn";
  EXPECT_TRUE(run.screen().shows("Cannot find GAME.CFG - Program Aborting")) << run.output();
  EXPECT_TRUE(same_modes(run.termios_before(), run.termios_after()));
}

}  // namespace
}  // namespace qpool::test
