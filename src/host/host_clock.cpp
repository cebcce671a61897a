/*
 * Supplies milliseconds counted from the clock's construction, unaffected by changes to the system
 * time, and separately the local date and time.
 */
#include "host/host_clock.hpp"

#include <time.h>

namespace qpool::host {

namespace {
std::uint64_t monotonic_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000ULL +
         static_cast<std::uint64_t>(ts.tv_nsec);
}
}  // namespace

HostClock::HostClock() : start_ns_(monotonic_ns()), loop_([this] { return now_ms(); }) {}

std::uint64_t HostClock::now_ms() {
  // Each reading is also kept for last_ms(); fractions are cut, so 1999999 ns gives 1.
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

}  // namespace qpool::host
