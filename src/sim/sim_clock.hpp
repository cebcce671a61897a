#pragma once
// A clock that moves only by what the program waits: a pause of 8 seconds moves it 8 seconds and
// costs no real time. Events scheduled on it (keys, a lost carrier, a flag) run when a wait reaches
// their time. A door left waiting with nothing scheduled fails loudly at the idle limit: by
// default a little past the keyboard timeout (six idle minutes of the door's clock), the longest
// a scripted call honestly waits, so a door that waits for a key nobody sends fails at once in
// real time. Tests of longer waits (the caller's time limit, a season) set a limit of their own.
#include <cstdint>
#include <functional>
#include <map>

#include "pc/clock.hpp"

namespace qpool::sim {

class SimClock : public pc::Clock {
 public:
  std::uint64_t now_ms() override { return now_; }
  pc::WallTime wall_time() override;
  void wait_until(std::uint64_t deadline_ms) override;

  // Runs `event` once a wait reaches `at_ms` of machine time.
  void at(std::uint64_t at_ms, std::function<void()> event);
  void set_start(pc::WallTime start) { start_ = start; }
  static constexpr std::uint64_t kDefaultIdleLimitMs = 8ULL * 60 * 1000;
  // A limit of the test's own: reaching it is that test's end of the script, so it goes unsaid.
  void set_idle_limit_ms(std::uint64_t limit) {
    limit_ = limit;
    limit_is_default_ = false;
  }
  // Makes every wait last as long in real time as on this clock: for runs of the door in
  // several processes at once, which wait for one another in real time (the pool's lock).
  void follow_real_time() { real_time_ = true; }
  // How many times the machine has blocked: the wake-ups a host would have had.
  std::uint64_t waits() const { return waits_; }

 private:
  std::uint64_t now_ = 0;
  std::uint64_t waits_ = 0;
  std::uint64_t limit_ = kDefaultIdleLimitMs;
  bool limit_is_default_ = true;
  bool real_time_ = false;
  pc::WallTime start_{2026, 12, 22, 12, 0, 0, 0};
  std::multimap<std::uint64_t, std::function<void()>> events_;
};

// Not a std::exception, so that no handler of the program mistakes it for the program's own error.
struct SimIdleLimit {
  const char* what;
};

}  // namespace qpool::sim
