#pragma once
// The real door started by a BBS that hands it the caller on standard input and output: build/qpool
// with both descriptors one end of a socket pair (the caller's), in a session of its own with no
// terminal (so its sysop's console is headless), in a folder of the test's choosing. The test
// plays the caller: it reads the door's screens through the checking terminal, types, hangs up,
// and learns how the program ended. Every wait is bounded; a program still running at the end is
// killed.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/pty_run.hpp"
#include "support/vterm_screen.hpp"

namespace qpool::test {

struct LineOptions {
  std::filesystem::path dir;      // the working directory
  std::vector<std::string> args;  // the arguments after the program's name
  std::vector<std::string> env;   // NAME=value, beside the test's own environment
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
  // The caller hangs up: the socket is closed.
  void hang_up();
  void send_signal(int sig);

  // Reads until the caller's screen shows `text`; false when the line closed or time ran out.
  bool wait_for(std::string_view text,
                std::chrono::milliseconds timeout = std::chrono::seconds(15));
  // Reads until the program has ended; kills it when it runs past `timeout`.
  PtyExit wait_exit(std::chrono::milliseconds timeout = std::chrono::seconds(30));

  const VtermScreen& screen() const { return screen_; }
  const std::string& output() const { return output_; }
  // What the door wrote to standard error (read after wait_exit).
  std::string errors() const;
  pid_t pid() const { return pid_; }

 private:
  bool read_some(std::chrono::milliseconds timeout);
  void reap(bool wait);

  int caller_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
  int status_ = 0;
  std::filesystem::path errors_;
  std::string output_;
  VtermScreen screen_{24, 80};
};

}  // namespace qpool::test
