#pragma once
// Which timer ticks wake a wait. A timer handler that only counts most ticks towards a few events
// can tell the machine, through a planner, how many ticks after the last one delivered the next
// tick falls whose handling can change anything beyond the handler's own counters (a carrier
// sample that may differ, a status minute, an inactivity warning, the end of a tone), or
// kNoTickNeeded. The machine asks before every wait and sleeps until that tick, until input, or
// until the wait's own end, whichever comes first; the ticks that fell due meanwhile are then
// delivered one by one, in order, so the handler counts exactly what it would have counted had
// every tick woken the machine. Without a planner, or with skipping switched off, every tick
// wakes a wait.
#include <cstdint>
#include <functional>

namespace qpool::pc {

class TickPlanner {
 public:
  static constexpr std::uint64_t kNoTickNeeded = ~0ULL;
  // A wait that no tick needs to end still ends after this many ticks (one hour), so that the
  // clock's deadline stays far from overflowing and a simulated machine reaches its idle limit.
  static constexpr std::uint64_t kLongestSleepTicks = 65536;

  // An empty planner removes it.
  void set_planner(std::function<std::uint64_t()> ticks_to_next_needed) {
    planner_ = std::move(ticks_to_next_needed);
  }
  void set_skipping(bool on) { skipping_ = on; }
  // How many ticks after the last one delivered the next wait must end: 1 to
  // kLongestSleepTicks.
  std::uint64_t ticks_ahead() const;

  // Whether the caller's line cannot lose its carrier without waking a wait (see
  // Pc::set_carrier_loss_wakes); a line known to be gone wakes nothing more.
  void set_carrier_loss_wakes(bool on) { carrier_loss_wakes_ = on; }
  bool carrier_loss_wakes(bool a_line_hung_up) const {
    return carrier_loss_wakes_ && !a_line_hung_up;
  }

 private:
  std::function<std::uint64_t()> planner_;
  bool skipping_ = true;
  bool carrier_loss_wakes_ = false;
};

}  // namespace qpool::pc
