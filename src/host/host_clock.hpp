#pragma once
// The host's clock: monotonic milliseconds, the local time of day, and waiting in poll() on the
// descriptors that bring input (the sysop's terminal, the caller's line), so that a door waiting
// for a key sleeps until a key comes or the next timer tick is due.
#include <cstdint>
#include <functional>
#include <vector>

#include "pc/clock.hpp"

namespace qpool::host {

class HostClock : public pc::Clock {
 public:
  HostClock();
  std::uint64_t now_ms() override;
  pc::WallTime wall_time() override;
  void wait_until(std::uint64_t deadline_ms) override;

  // `on_readable` runs whenever a wait finds `fd` readable (or hung up).
  void add_input(int fd, std::function<void()> on_readable);
  void remove_input(int fd);
  // `before` runs at the start of every wait (a line sends what it buffered before the door
  // sleeps); one at a time, an empty function removes it.
  void set_before_wait(std::function<void()> before) { before_wait_ = std::move(before); }

 private:
  struct Input {
    int fd;
    std::function<void()> on_readable;
  };
  std::uint64_t start_ns_;
  std::vector<Input> inputs_;
  std::function<void()> before_wait_;
};

}  // namespace qpool::host
