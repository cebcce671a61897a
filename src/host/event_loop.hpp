#pragma once
// The host's one wait: poll() on every descriptor that can bring the machine something to do (the
// sysop's terminal, the caller's line, the signal watch, a watcher's socket), with callbacks that
// run when a wait finds one ready. There is no thread: everything the host does between the
// program's steps happens here or in those steps. The loop keeps no time of its own; the clock
// that owns it says what the time is, and a wait ends at a deadline in that time.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace qpool::host {

class EventLoop {
 public:
  // `now_ms` reads the owner's monotonic clock, in the milliseconds the deadlines are given in.
  explicit EventLoop(std::function<std::uint64_t()> now_ms) : now_ms_(std::move(now_ms)) {}
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  // No wait lasts longer than this by default. A sysop's terminal finishes a lone Esc only when
  // the door next looks at it, so with one a wait ends within a second; a door without one sleeps
  // until the next tick its clock needs, input, or a signal.
  static constexpr std::uint64_t kTerminalWaitMs = 1000;
  void set_longest_wait_ms(std::uint64_t ms) { longest_wait_ms_ = ms; }
  // No wait goes past `ms` (the host has something to look at then); once past, forgotten.
  void wake_at(std::uint64_t ms) { wake_at_ms_ = std::min(wake_at_ms_, ms); }
  // The next wait only looks at the descriptors and returns: something the host holds (bytes a
  // line read ahead) is waiting to be taken by the machine's next step.
  void wake_now() { wake_now_ = true; }

  // `on_readable` runs whenever a wait finds `fd` readable (or hung up).
  void add_input(int fd, std::function<void()> on_readable);
  void remove_input(int fd);
  // `on_writable` runs whenever a wait finds `fd` writable (or hung up): a line that holds output
  // the other side could not take yet sends it as soon as it can.
  void add_output(int fd, std::function<void()> on_writable);
  void remove_output(int fd);
  // Watches `fd` for room while `on` and not otherwise; nothing changes when the watch already
  // stands as asked, so a line may say at every flush whether it still holds output.
  void watch_output(int fd, bool on, const std::function<void()>& on_writable);
  // `before` runs at the start of every wait (a line sends what it buffered before the door
  // sleeps); one function for each `owner`, which removes it with remove_before_wait.
  void add_before_wait(const void* owner, std::function<void()> before);
  void remove_before_wait(const void* owner);

  // One wait: the before-wait functions run, then poll() sleeps until a descriptor is ready,
  // `deadline_ms` comes (or an earlier wake_at, or the longest wait), or a signal breaks it off;
  // the callbacks of the descriptors found ready run before it returns.
  void wait_until(std::uint64_t deadline_ms);

 private:
  struct Watch {
    int fd;
    short events;  // POLLIN or POLLOUT
    std::function<void()> on_ready;
  };
  struct BeforeWait {
    const void* owner;
    std::function<void()> run;
  };
  void remove_watch(int fd, short events);
  int timeout_for(std::uint64_t deadline_ms);

  std::function<std::uint64_t()> now_ms_;
  std::uint64_t longest_wait_ms_ = kTerminalWaitMs;
  std::uint64_t wake_at_ms_ = UINT64_MAX;
  bool wake_now_ = false;
  std::vector<Watch> watches_;
  std::vector<BeforeWait> before_wait_;
};

}  // namespace qpool::host
