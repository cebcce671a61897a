#pragma once
// A real door on a socket line, for the programs that measure the built qpool from outside: a
// scratch copy of the demo pool, a remote caller's DOOR.SYS, and build/qpool started as a BBS
// starts it with the caller on standard input and output (`qpool DOOR.SYS PORT:F:1`, both
// descriptors one end of a socket pair), in a session of its own with no terminal. The program
// holds the caller's end, reads the raw bytes the door sends and types.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/temp_dir.hpp"

namespace qpool::bench {

class DoorOnLine {
 public:
  DoorOnLine();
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

 private:
  test::TempDir dir_;
  pid_t pid_ = -1;
  int caller_ = -1;
  std::string output_;
};

// The p-th percentile (0-100) of `samples`, which it sorts.
double percentile(std::vector<double>& samples, double p);

}  // namespace qpool::bench
