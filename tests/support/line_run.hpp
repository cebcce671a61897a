#pragma once
// The real door started by a BBS with a caller on a line: build/qpool in a session of its own with
// no terminal of the sysop's (so its sysop's console is headless), in a folder of the test's
// choosing, the caller on one of three kinds of line:
//   - a socket on standard input and output (a BBS that hands the door the caller's socket);
//   - a pseudo-terminal on standard input and output, in its cooked default and the door's
//     controlling terminal (a BBS whose callers come in on ptys);
//   - a pseudo-terminal's slave named as a serial device by QPOOL_COMn (the door opens it, as it
//     opens /dev/ttyS0 for a modem), standard input and output then being /dev/null.
// The test plays the caller: it reads the door's screens through the checking terminal, types,
// hangs up, and learns how the program ended. Every wait is bounded; a program still running at
// the end is killed.
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/pty_run.hpp"
#include "support/vterm_screen.hpp"

namespace qpool::test {

enum class CallerLine { SOCKET_ON_STDIO, PTY_ON_STDIO, PTY_DEVICE };

struct LineOptions {
  std::filesystem::path dir;      // the working directory
  std::vector<std::string> args;  // the arguments after the program's name
  std::vector<std::string> env;   // NAME=value, beside the test's own environment
  CallerLine line = CallerLine::SOCKET_ON_STDIO;
  // PTY_DEVICE: the variable that names the slave's path to the door.
  std::string device_variable = "QPOOL_COM1";
  // The door starts with SIGHUP ignored, as nohup and some BBSes start it.
  bool sighup_ignored = false;
  std::filesystem::path program = QPOOL_BINARY;
};

class LineRun {
 public:
  explicit LineRun(const LineOptions& options);
  ~LineRun();
  LineRun(const LineRun&) = delete;
  LineRun& operator=(const LineRun&) = delete;

  // Sends keys down the line, as the caller's terminal would.
  void type(std::string_view keys);
  // The caller hangs up: the socket, or the pty's master, is closed.
  void hang_up();
  void send_signal(int sig);

  // Reads until the caller's screen shows `text`; false when the line closed or time ran out.
  bool wait_for(std::string_view text,
                std::chrono::milliseconds timeout = std::chrono::seconds(15));
  // Reads until the program has ended; kills it when it runs past `timeout`.
  PtyExit wait_exit(std::chrono::milliseconds timeout = std::chrono::seconds(30));
  // Waits up to `timeout` for the program to end without reading the line (a caller who has
  // stopped reading); true when it has. It is left to wait_exit to collect.
  bool ended_within(std::chrono::milliseconds timeout);
  // The processor time the program has used so far (while it runs, or once ended_within saw it
  // end), in milliseconds.
  long cpu_ms() const;

  const VtermScreen& screen() const { return screen_; }
  const std::string& output() const { return output_; }
  // When each byte of output() arrived, from the start of the run.
  std::chrono::milliseconds arrival(std::size_t offset) const;
  // What the door wrote to standard error (read after wait_exit).
  std::string errors() const;
  pid_t pid() const { return pid_; }
  // True when a pty is the caller's line: the modes below are then the pty's.
  bool on_pty() const { return pty_; }
  // The pty's modes as the door found them, and as it left them (read in wait_exit, while the
  // caller is still on the line).
  const termios& modes_before() const { return before_; }
  const termios& modes_after() const { return after_; }
  // True when nothing of the door's session is left running (read after wait_exit): the door
  // leads a session of its own, so a process it left behind would still be in it.
  bool session_gone() const;

 private:
  void start_socket(const LineOptions& options);
  void start_pty(const LineOptions& options);
  bool read_some(std::chrono::milliseconds timeout);
  void reap(bool wait);

  int caller_ = -1;
  int slave_ = -1;  // PTY_DEVICE: held open, so the master reads nothing rather than EIO until
                    // the door has opened the device
  bool pty_ = false;
  pid_t pid_ = -1;
  bool reaped_ = false;
  int status_ = 0;
  std::chrono::steady_clock::time_point start_;
  std::filesystem::path errors_;
  std::string output_;
  std::vector<std::pair<std::size_t, std::chrono::milliseconds>> arrivals_;
  VtermScreen screen_{24, 80};
  termios before_{};
  termios after_{};
};

}  // namespace qpool::test
