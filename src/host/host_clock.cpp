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

std::uint64_t HostClock::now_ms() { return (monotonic_ns() - start_ns_) / 1000000ULL; }

pc::WallTime HostClock::wall_time() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  return pc::WallTime{local.tm_year + 1900,
                      local.tm_mon + 1,
                      local.tm_mday,
                      local.tm_hour,
                      local.tm_min,
                      local.tm_sec,
                      static_cast<int>(ts.tv_nsec / 10000000)};
}

void HostClock::add_input(int fd, std::function<void()> on_readable) {
  remove_input(fd);
  inputs_.push_back({fd, std::move(on_readable)});
}

void HostClock::remove_input(int fd) {
  std::erase_if(inputs_, [fd](const Input& in) { return in.fd == fd; });
}

void HostClock::wait_until(std::uint64_t deadline_ms) {
  if (before_wait_) before_wait_();
  const std::uint64_t now = now_ms();
  const int timeout =
      deadline_ms > now ? static_cast<int>(std::min<std::uint64_t>(deadline_ms - now, 1000)) : 0;
  std::vector<pollfd> fds;
  for (const Input& in : inputs_) fds.push_back({in.fd, POLLIN, 0});
  const int ready = poll(fds.data(), fds.size(), timeout);
  if (ready <= 0) return;  // timeout, or a signal: the caller looks at the clock again
  const std::vector<Input> inputs = inputs_;  // a callback may remove its own input
  for (std::size_t i = 0; i < fds.size(); ++i) {
    if (fds[i].revents != 0) inputs[i].on_readable();
  }
}

}  // namespace qpool::host
