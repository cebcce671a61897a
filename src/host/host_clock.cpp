/*
 * Keeps time from the clock's construction and runs the door's waits. wait_until first runs the
 * before-wait functions, then works out a timeout, polls the watched descriptors and calls back
 * those that are ready. Callbacks run inside the wait, and they may change the watch list.
 */
#include "host/host_clock.hpp"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cerrno>

namespace qpool::host {

namespace {
std::uint64_t monotonic_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000ULL +
         static_cast<std::uint64_t>(ts.tv_nsec);
}
}  // namespace

HostClock::HostClock() : start_ns_(monotonic_ns()) {}

std::uint64_t HostClock::now_ms() {
  last_ms_ = (monotonic_ns() - start_ns_) / 1000000ULL;
  return last_ms_;
}

pc::WallTime HostClock::wall_time() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  // tm counts years from 1900 and months from 0; the last field is hundredths, so 987654321 ns
  // gives 98.
  return pc::WallTime{local.tm_year + 1900,
                      local.tm_mon + 1,
                      local.tm_mday,
                      local.tm_hour,
                      local.tm_min,
                      local.tm_sec,
                      static_cast<int>(ts.tv_nsec / 10000000)};
}

// Matches the event too, so a descriptor watched both ways can lose its output watch and keep its
// input watch.
void HostClock::remove_watch(int fd, short events) {
  std::erase_if(watches_,
                [fd, events](const Watch& w) { return w.fd == fd && w.events == events; });
}

void HostClock::add_input(int fd, std::function<void()> on_readable) {
  remove_watch(fd, POLLIN);
  watches_.push_back({fd, POLLIN, std::move(on_readable)});
}

void HostClock::remove_input(int fd) { remove_watch(fd, POLLIN); }

void HostClock::add_output(int fd, std::function<void()> on_writable) {
  remove_watch(fd, POLLOUT);
  watches_.push_back({fd, POLLOUT, std::move(on_writable)});
}

void HostClock::remove_output(int fd) { remove_watch(fd, POLLOUT); }

void HostClock::watch_output(int fd, bool on, const std::function<void()>& on_writable) {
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

void HostClock::add_before_wait(const void* owner, std::function<void()> before) {
  remove_before_wait(owner);
  before_wait_.push_back({owner, std::move(before)});
}

void HostClock::remove_before_wait(const void* owner) {
  std::erase_if(before_wait_, [owner](const BeforeWait& b) { return b.owner == owner; });
}

void HostClock::wait_until(std::uint64_t deadline_ms) {
  const std::vector<BeforeWait> before = before_wait_;  // one may remove itself
  for (const BeforeWait& b : before) b.run();
  const std::uint64_t now = now_ms();
  // A wake time already reached would make every later timeout 0. One still ahead shortens the
  // wait: at 5000, a deadline of 5900 and a wake at 5200 give 200 ms.
  if (wake_at_ms_ <= now) wake_at_ms_ = UINT64_MAX;
  deadline_ms = std::min(deadline_ms, wake_at_ms_);
  // poll() counts in an int of milliseconds; a day is far beyond any wait the machine asks for.
  constexpr std::uint64_t kPollLimitMs = 24ULL * 3600 * 1000;
  const std::uint64_t longest = std::min(longest_wait_ms_, kPollLimitMs);
  // Compared before subtracting because the values are unsigned: a deadline of 900 at 1000 would
  // wrap to a huge wait.
  int timeout =
      deadline_ms > now ? static_cast<int>(std::min<std::uint64_t>(deadline_ms - now, longest)) : 0;
  // Read after the before-wait functions, which may call wake_now; it serves one wait only.
  if (wake_now_) timeout = 0;
  wake_now_ = false;
  std::vector<pollfd> fds;
  for (const Watch& w : watches_) fds.push_back({w.fd, w.events, 0});
  const int ready = poll(fds.data(), fds.size(), timeout);
  // Refreshes last_ms() after the sleep, before callbacks use it.
  now_ms();
  if (ready <= 0) return;  // timeout, or a signal: the caller looks at the clock again
  // The copy also keeps its indexes in step with fds.
  const std::vector<Watch> watches = watches_;  // a callback may remove its own watch
  for (std::size_t i = 0; i < fds.size(); ++i) {
    if (fds[i].revents != 0) watches[i].on_ready();
  }
}

}  // namespace qpool::host
