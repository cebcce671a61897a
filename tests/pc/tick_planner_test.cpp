// The idle planner on its own: how far ahead a wait may sleep, from what the tick handler says.
#include "pc/tick_planner.hpp"

#include <gtest/gtest.h>

namespace qpool::pc {
namespace {

TEST(TickPlanner, AWaitSleepsToTheTickThePlannerNamesWithinOneTickAndAnHour) {
  struct Case {
    const char* what;
    bool has_planner;
    bool skipping;
    std::uint64_t planned;
    std::uint64_t ahead;
  } cases[] = {
      {"no planner: every tick wakes", false, true, 0, 1},
      {"skipping off: every tick wakes", true, false, 500, 1},
      {"the planner's tick", true, true, 500, 500},
      {"the very next tick", true, true, 1, 1},
      {"a tick already due is the next one", true, true, 0, 1},
      {"an hour at most", true, true, 65537, TickPlanner::kLongestSleepTicks},
      {"no tick needed: an hour", true, true, TickPlanner::kNoTickNeeded,
       TickPlanner::kLongestSleepTicks},
  };
  for (const Case& c : cases) {
    TickPlanner planner;
    planner.set_skipping(c.skipping);
    if (c.has_planner) planner.set_planner([&c] { return c.planned; });
    EXPECT_EQ(planner.ticks_ahead(), c.ahead) << c.what;
  }
}

TEST(TickPlanner, TheHandlerIsAskedAtEveryWaitSoItsCountersAreSeenAsTheyStand) {
  TickPlanner planner;
  std::uint64_t left = 40;
  planner.set_planner([&left] { return left; });
  EXPECT_EQ(planner.ticks_ahead(), 40U);
  left = 7;  // say a key reset the idle count
  EXPECT_EQ(planner.ticks_ahead(), 7U);
  planner.set_planner({});
  EXPECT_EQ(planner.ticks_ahead(), 1U);
}

TEST(TickPlanner, ACarrierLossWakesOnlyWhileNoLineIsKnownToBeGone) {
  TickPlanner planner;
  EXPECT_FALSE(planner.carrier_loss_wakes(false));  // sampled on the clock by default
  planner.set_carrier_loss_wakes(true);
  EXPECT_TRUE(planner.carrier_loss_wakes(false));
  EXPECT_FALSE(planner.carrier_loss_wakes(true));
}

}  // namespace
}  // namespace qpool::pc
