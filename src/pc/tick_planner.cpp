/*
 * Bounds how many ticks one wait may span.
 */
#include "pc/tick_planner.hpp"

#include <algorithm>

namespace qpool::pc {

std::uint64_t TickPlanner::ticks_ahead() const {
  if (!skipping_ || !planner_) return 1;
  // A planner's 0 becomes 1, and kNoTickNeeded becomes 65536.
  return std::clamp<std::uint64_t>(planner_(), 1, kLongestSleepTicks);
}

}  // namespace qpool::pc
