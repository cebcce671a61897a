#pragma once
// The real door started by a BBS with a caller on a line: build/qpool in a session of its own with
// no terminal of the sysop's (so its sysop's console is headless), in a folder of the test's
// choosing, the caller on one of these kinds of line:
//   - a socket on standard input and output (a BBS that hands the door the caller's socket);
//   - a pseudo-terminal on standard input and output, in its cooked default and the door's
//     controlling terminal (a BBS whose callers come in on ptys: Synchronet's and ENiGMA's
//     standard I/O modes);
//   - a pseudo-terminal's slave named as a serial device by QPOOL_COMn (the door opens it, as it
//     opens /dev/ttyS0 for a modem), standard input and output then being /dev/null;
//   - a loopback TCP socket handed over at a descriptor of its own (11), standard input and output
//     being /dev/null (Synchronet's socket mode: the BBS's end relays the caller);
//   - a connection the door makes back to a port the test listens on, with --connect=PORT, its
//     standard input and output a pseudo-terminal that nobody reads (ENiGMA's socket mode);
//   - Debian's telnet client on a pseudo-terminal of the test's, connected to a loopback listener
//     whose accepted socket the door gets at descriptor 11, either as it is (the door speaks
//     telnet itself, --telnet) or through a relay in the test that speaks telnet with the client
//     and passes the bare bytes on, as a BBS does.
// The test plays the caller: it reads the door's screens through the checking terminal, types,
// hangs up, and learns how the program ended. Every wait is bounded; a program still running at
// the end is killed.
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/pty_run.hpp"
#include "support/telnet_relay.hpp"
#include "support/vterm_screen.hpp"

namespace qpool::test {

enum class CallerLine {
  SOCKET_ON_STDIO,
  PTY_ON_STDIO,
  PTY_DEVICE,
  SOCKET_AT_HANDLE,
  CONNECT_BACK,
  TELNET_CLIENT,
  TELNET_THROUGH_RELAY,
};

struct LineOptions {
  std::filesystem::path dir;      // the working directory
  std::vector<std::string> args;  // the arguments after the program's name
  std::vector<std::string> env;   // NAME=value, beside the test's own environment
  CallerLine line = CallerLine::SOCKET_ON_STDIO;
  // PTY_DEVICE: the variable that names the slave's path to the door.
  std::string device_variable = "QPOOL_COM1";
  // SOCKET_AT_HANDLE and the telnet lines: the descriptor the door finds its socket at.
  int handle = 11;
  // SOCKET_ON_STDIO and SOCKET_AT_HANDLE: the send and receive buffers of both ends, in bytes (0:
  // the kernel's own).
  int socket_buffer = 0;
  // The door starts with SIGHUP ignored, as nohup and some BBSes start it.
  bool sighup_ignored = false;
  // SOCKET_ON_STDIO: the door's controlling terminal is a pseudo-terminal of 80x25 whose master
  // the test holds open and reads only when it asks (a BBS that hands the door a terminal nobody
  // reads): the sysop's screen then goes where writes stop being taken after a few pages.
  bool unread_terminal = false;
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
  // Reads until output() holds `bytes` at or after `from`; false when the line closed or time
  // ran out.
  bool wait_for_bytes(std::string_view bytes, std::size_t from,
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
  // unread_terminal: the master of the door's controlling terminal, or -1.
  int terminal_master() const { return terminal_master_; }
  // True when a pty is the caller's line: the modes below are then the pty's.
  bool on_pty() const { return pty_; }
  // True when the line ended with a reset (a socket closed with bytes unread), not an end of file.
  bool line_was_reset() const { return reset_; }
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
  void start_at_handle(const LineOptions& options, int door_end);
  void start_connect_back(const LineOptions& options);
  void start_telnet(const LineOptions& options);
  bool read_some(std::chrono::milliseconds timeout);
  void reap(bool wait);

  int caller_ = -1;
  int unread_ = -1;    // CONNECT_BACK: the master of the pty nobody reads
  pid_t client_ = -1;  // the telnet lines: Debian's telnet client
  std::unique_ptr<TelnetRelay> relay_;
  int terminal_master_ = -1;
  int slave_ = -1;  // PTY_DEVICE: held open, so the master reads nothing rather than EIO until
                    // the door has opened the device
  bool pty_ = false;
  bool reset_ = false;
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
