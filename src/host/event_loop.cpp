/*
 * Runs the host's waiting on one thread: registered functions run first, then poll() sleeps on the
 * watched descriptors, then the callbacks of the ready ones run. Watches are keyed by descriptor
 * and direction, so one descriptor can have an input and an output watch, and adding again
 * replaces the old callback. The timeout is worked out after the first functions, which may take
 * time or ask for an early wake.
 */
#include "host/event_loop.hpp"

#include <poll.h>

namespace qpool::host {

void EventLoop::remove_watch(int fd, short events) {
  std::erase_if(watches_,
                [fd, events](const Watch& w) { return w.fd == fd && w.events == events; });
}

void EventLoop::add_input(int fd, std::function<void()> on_readable) {
  remove_watch(fd, POLLIN);
  watches_.push_back({fd, POLLIN, std::move(on_readable)});
}

void EventLoop::remove_input(int fd) { remove_watch(fd, POLLIN); }

void EventLoop::add_output(int fd, std::function<void()> on_writable) {
  remove_watch(fd, POLLOUT);
  watches_.push_back({fd, POLLOUT, std::move(on_writable)});
}

void EventLoop::remove_output(int fd) { remove_watch(fd, POLLOUT); }

void EventLoop::watch_output(int fd, bool on, const std::function<void()>& on_writable) {
  const bool watched = std::any_of(watches_.begin(), watches_.end(), [fd](const Watch& w) {
    return w.fd == fd && w.events == POLLOUT;
  });
  if (on == watched) return;
  if (on) {
    add_output(fd, on_writable);
  } else {
    remove_output(fd);
  }
}

void EventLoop::add_before_wait(const void* owner, std::function<void()> before) {
  remove_before_wait(owner);
  before_wait_.push_back({owner, std::move(before)});
}

void EventLoop::remove_before_wait(const void* owner) {
  std::erase_if(before_wait_, [owner](const BeforeWait& b) { return b.owner == owner; });
}

// poll() counts in an int of milliseconds; a day is far beyond any wait the machine asks for.
int EventLoop::timeout_for(std::uint64_t deadline_ms) {
  const std::uint64_t now = now_ms_();
  // A wake time already reached is dropped, or it would turn each later wait into a zero timeout.
  if (wake_at_ms_ <= now) wake_at_ms_ = UINT64_MAX;
  deadline_ms = std::min(deadline_ms, wake_at_ms_);
  constexpr std::uint64_t kPollLimitMs = 24ULL * 3600 * 1000;
  const std::uint64_t longest = std::min(longest_wait_ms_, kPollLimitMs);
  // At now 5000 with deadline 5055, wake time 5020 and longest wait 1000, the timeout is 20. A
  // deadline already past gives 0, which still checks the descriptors.
  int timeout =
      deadline_ms > now ? static_cast<int>(std::min<std::uint64_t>(deadline_ms - now, longest)) : 0;
  if (wake_now_) timeout = 0;
  wake_now_ = false;
  return timeout;
}

void EventLoop::wait_until(std::uint64_t deadline_ms) {
  const std::vector<BeforeWait> before = before_wait_;  // one may remove itself
  for (const BeforeWait& b : before) b.run();
  const int timeout = timeout_for(deadline_ms);
  std::vector<pollfd> fds;
  fds.reserve(watches_.size());
  // Built after the functions above, since they may change the watches.
  for (const Watch& w : watches_) fds.push_back({w.fd, w.events, 0});
  const int ready = poll(fds.data(), fds.size(), timeout);
  // Called for its effect: the owner's last-read time is fresh before callbacks run.
  now_ms_();
  if (ready <= 0) return;  // timeout, or a signal: the caller looks at the clock again
  const std::vector<Watch> watches = watches_;  // a callback may remove its own watch
  for (std::size_t i = 0; i < fds.size(); ++i) {
    if (fds[i].revents != 0) watches[i].on_ready();
  }
}

}  // namespace qpool::host
