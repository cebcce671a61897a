#pragma once
// A real door on a caller's line, for the programs that measure the built qpool from outside: a
// scratch copy of the demo pool, a remote caller's DOOR.SYS, and build/qpool started as a BBS
// starts it, in a session of its own. The caller's line is one end of a socket pair on standard
// input and output (`qpool DOOR.SYS PORT:F:1`, the FOSSIL path), or a pseudo-terminal's slave
// named by QPOOL_COM1 (`qpool DOOR.SYS`, the UART path), standard input and output then being
// /dev/null. The door has no terminal, so it runs headless, unless it is given a pseudo-terminal
// as the sysop's (its controlling terminal, with --local-screen), which the program reads and
// throws away. The program holds the caller's end, reads the raw bytes the door sends and types.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "support/temp_dir.hpp"

namespace qpool::bench {

enum class Line { SOCKET, PTY_DEVICE };

struct DoorRunOptions {
  Line line = Line::SOCKET;
  bool sysop_terminal = false;
  // Run before the door's own path on the command line (say valgrind and its options).
  std::vector<std::string> wrapper;
  // Changes to the pool's folder before the door starts.
  std::function<void(const std::filesystem::path&)> prepare;
};

class DoorOnLine {
 public:
  explicit DoorOnLine(const DoorRunOptions& options = {});
  // The caller hangs up; a door that has not ended within a few seconds is killed.
  ~DoorOnLine();
  DoorOnLine(const DoorOnLine&) = delete;
  DoorOnLine& operator=(const DoorOnLine&) = delete;

  pid_t pid() const { return pid_; }
  // The pool's folder the door runs in.
  const std::filesystem::path& dir() const { return dir_.path; }
  int caller() const { return caller_; }
  void type(std::string_view keys) const;
  // Reads until the bytes since the last take hold `text`; false when the line closed or the
  // time ran out.
  bool wait_for(std::string_view text, std::chrono::milliseconds timeout);
  // The bytes read since the last take.
  std::string take() { return std::exchange(output_, {}); }
  // The CPU time the door has used, in nanoseconds: the sum over its threads of the first field
  // of /proc/PID/task/TID/schedstat.
  std::uint64_t cpu_ns() const;
  // The door's peak resident set so far, in kB: VmHWM of /proc/PID/status.
  std::uint64_t peak_rss_kb() const;
  // The caller hangs up and the door is waited for; its exit status.
  int hang_up_and_wait();

 private:
  test::TempDir dir_;
  pid_t pid_ = -1;
  int caller_ = -1;
  int pty_slave_ = -1;
  int terminal_ = -1;
  std::thread terminal_reader_;
  std::string output_;
  bool reaped_ = false;
};

// The p-th percentile (0-100) of `samples`, which it sorts.
double percentile(std::vector<double>& samples, double p);

// A number from a "Name: value" line of a /proc file; 0 when there is none.
std::uint64_t proc_field(const std::filesystem::path& file, std::string_view name);

}  // namespace qpool::bench
