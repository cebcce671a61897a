/*
 * Keeps simulated time in now_, which moves forward only inside wait_until, to the earliest due
 * event or to the deadline. wall_time derives date and time from start_ plus now_, so both clocks
 * advance together. An event ends a wait before its deadline, so a caller that needs the full time
 * must wait again.
 */
#include "sim/sim_clock.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

namespace qpool::sim {

void SimClock::at(std::uint64_t at_ms, std::function<void()> event) {
  events_.emplace(at_ms, std::move(event));
}

void SimClock::wait_until(std::uint64_t deadline_ms) {
  ++waits_;
  if (!events_.empty() && events_.begin()->first <= deadline_ms) {
    // Taken out of the map before it runs, so the event can itself schedule others with at(). One
    // event runs per wait; a second one due waits for the next call.
    auto node = events_.extract(events_.begin());
    // An event scheduled late must not turn the clock back: with now_ at 500, one due at 300
    // leaves 500.
    now_ = std::max(now_, node.key());
    node.mapped()();
    return;  // an event is input: the wait ends early, as a key ends a host's poll()
  }
  if (real_time_ && deadline_ms > now_) {
    std::this_thread::sleep_for(std::chrono::milliseconds(deadline_ms - now_));
  }
  now_ = std::max(now_, deadline_ms);
  if (now_ > limit_) {
    // Said here as well as thrown: a test that does not catch it shows only an unknown exception.
    if (limit_is_default_) {
      std::fprintf(stderr,
                   "simulated machine: still waiting at %llu s of machine time, past its idle "
                   "limit; a key or an event the test never sent?\n",
                   static_cast<unsigned long long>(now_ / 1000));
    }
    throw SimIdleLimit{"the simulated machine waited past its idle limit"};
  }
}

pc::WallTime SimClock::wall_time() {
  using namespace std::chrono;
  const sys_days day = year_month_day{year{start_.year}, month{static_cast<unsigned>(start_.month)},
                                      std::chrono::day{static_cast<unsigned>(start_.day)}};
  const milliseconds since_midnight =
      hours{start_.hour} + minutes{start_.minute} + seconds{start_.second} + milliseconds{now_};
  // Carries past midnight: from 12:00 on 22 December, a now_ of 43,200,000 gives 0:00 on the 23rd.
  const auto when = sys_time<milliseconds>(day) + since_midnight;
  const auto date = year_month_day{floor<days>(when)};
  const hh_mm_ss<milliseconds> time{when - floor<days>(when)};
  // The last field is in hundredths: 987 ms gives 98.
  return pc::WallTime{static_cast<int>(date.year()),
                      static_cast<int>(static_cast<unsigned>(date.month())),
                      static_cast<int>(static_cast<unsigned>(date.day())),
                      static_cast<int>(time.hours().count()),
                      static_cast<int>(time.minutes().count()),
                      static_cast<int>(time.seconds().count()),
                      static_cast<int>(time.subseconds().count() / 10)};
}

}  // namespace qpool::sim
