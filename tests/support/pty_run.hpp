#pragma once
// The real door started the way a sysop starts it from a terminal: build/qpool on a
// pseudo-terminal of 80x25 (TERM=xterm-256color), in a folder of the test's choosing. The test
// types keys, reads the screen through the checking terminal and learns how the program ended
// and what it left of the terminal's modes. Every wait is bounded: a program that does not end
// by the deadline is killed, so a test never hangs. The program runs without core files.
//
//   PtyRun run({.dir = folder, .args = {"qpool", "1"}});
//   ASSERT_TRUE(run.wait_for("Enter your choice"));
//   run.type("Q");
//   const PtyExit end = run.wait_exit();
//   EXPECT_EQ(end.code, 0);
//   EXPECT_TRUE(same_modes(run.termios_before(), run.termios_after()));
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/vterm_screen.hpp"

namespace qpool::test {

// The argument or environment list of an exec call: a pointer to each text and a null at the
// end. The texts must outlive it.
std::vector<char*> exec_pointers(std::vector<std::string>& texts);

struct PtyOptions {
  std::filesystem::path dir;      // the working directory
  std::vector<std::string> args;  // the arguments after the program's name
  std::vector<std::string> env;   // NAME=value, beside TERM=xterm-256color and LANG=C.UTF-8
  std::filesystem::path program = QPOOL_BINARY;
};

// How the program ended.
struct PtyExit {
  bool exited = false;  // it returned or called exit; `code` holds the code
  int code = -1;
  int signal = 0;       // the signal that ended it, or 0
  bool killed = false;  // it did not end by the deadline and was killed
};

class PtyRun {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;

  explicit PtyRun(const PtyOptions& options);
  ~PtyRun();  // a program still running is killed
  PtyRun(const PtyRun&) = delete;
  PtyRun& operator=(const PtyRun&) = delete;

  // Types on the terminal, as the sysop's keyboard would ("\r" is Enter, "\x03" Ctrl-C).
  void type(std::string_view keys);
  void send_signal(int sig);

  // Reads what the program prints until the terminal shows `text` on one row; false when the
  // program ended or the time ran out first.
  bool wait_for(std::string_view text,
                std::chrono::milliseconds timeout = std::chrono::seconds(15));
  // The same for any condition on the run (its screens, its output).
  bool wait_until(const std::function<bool(const PtyRun&)>& done,
                  std::chrono::milliseconds timeout = std::chrono::seconds(15));
  // Reads until the program has ended, for at most `timeout`; true when it has (it is not
  // killed: wait_exit then gives how it ended).
  bool wait_ended(std::chrono::milliseconds timeout);
  // Reads until the program has ended; kills it when it runs past `timeout`.
  PtyExit wait_exit(std::chrono::milliseconds timeout = std::chrono::seconds(30));

  // The terminal as it shows now (after the exit: the normal screen the door came back to).
  const VtermScreen& screen() const { return screen_; }
  // The door's own screen as last drawn: the terminal up to the moment the program left its
  // alternate screen (the closing message of a call is read here).
  const VtermScreen& door_screen() const { return door_screen_; }
  const std::string& output() const { return output_; }
  // The pty's modes as the program found them, and as it left them (read after wait_exit).
  const termios& termios_before() const { return before_; }
  const termios& termios_after() const { return after_; }
  // The pty's modes as they are now (a full-screen program has turned ISIG and ECHO off).
  termios current_modes() const;
  pid_t pid() const { return pid_; }

 private:
  bool read_some(std::chrono::milliseconds timeout);
  void feed(std::string_view bytes);
  void reap(bool wait);

  int master_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
  bool closed_ = false;  // the pty gave end of file: no program holds it any more
  int status_ = 0;
  bool door_screen_frozen_ = false;
  std::string held_;  // the start of a sequence that may leave the alternate screen
  std::string output_;
  VtermScreen screen_{kRows, kCols};
  VtermScreen door_screen_{kRows, kCols};
  termios before_{};
  termios after_{};
};

// True when two terminal modes agree in everything a program may change.
bool same_modes(const termios& a, const termios& b);
// The modes as text, for a failure message.
std::string describe_modes(const termios& modes);

}  // namespace qpool::test
