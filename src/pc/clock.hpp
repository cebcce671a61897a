#pragma once
// Time as the machine owns it: a millisecond count since the machine started, the local date and
// time of day, and the one place where the machine blocks. A host clock waits in poll() on the
// input descriptors; a simulated clock moves only by what the program waits.
#include <cstdint>

namespace qpool::pc {

struct WallTime {
  int year = 2026, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::uint64_t now_ms() = 0;
  virtual WallTime wall_time() = 0;
  // Blocks until `deadline_ms`, or earlier when input arrived (which has then been taken in).
  virtual void wait_until(std::uint64_t deadline_ms) = 0;
};

}  // namespace qpool::pc
