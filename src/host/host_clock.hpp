#pragma once
// The host's clock: monotonic milliseconds and the local time of day. A wait of the machine is a
// wait of the host's event loop, so that a door waiting for a key sleeps in poll() until a key
// comes or the next timer tick is due.
#include <cstdint>

#include "host/event_loop.hpp"
#include "pc/clock.hpp"

namespace qpool::host {

class HostClock : public pc::Clock {
 public:
  HostClock();
  std::uint64_t now_ms() override;
  pc::WallTime wall_time() override;
  void wait_until(std::uint64_t deadline_ms) override { loop_.wait_until(deadline_ms); }

  // The time as it was last read: for what must look at the clock at every step of the machine
  // and can do with the machine's own readings, which it takes often while it runs and after
  // every wait.
  std::uint64_t last_ms() const { return last_ms_; }

  // The wait the clock's waits are made in; its deadlines are in this clock's milliseconds.
  EventLoop& loop() { return loop_; }

 private:
  std::uint64_t start_ns_;
  std::uint64_t last_ms_ = 0;
  EventLoop loop_;
};

}  // namespace qpool::host
