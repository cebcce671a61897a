// The door's sends on the FOSSIL path when the caller stops reading: a byte the driver gave up on
// is offered again until the call ends, and once it has ended a line that takes nothing holds the
// door no longer.
#include <gtest/gtest.h>

#include "support/sim_door.hpp"

namespace qpool::door {
namespace {

TEST(FossilLineSends, AStalledSendWaitsUntilTheLineTakesMoreLosingNothing) {
  test::SimDoor sim;
  sim::SimFossil& fossil = sim.open_remote();
  fossil.line.room = 0;
  sim::SimClock& clock = sim.machine.clock();
  const std::uint64_t start = clock.now_ms();
  clock.at(start + 5000, [&] { fossil.line.room = SIZE_MAX; });
  sim.door.door_puts("WELCOME BACK");
  EXPECT_GE(clock.now_ms(), start + 5000);
  EXPECT_EQ(fossil.sent, "WELCOME BACK");
  EXPECT_FALSE(sim.door.call_ended());
}

TEST(FossilLineSends, OnceTheCallHasEndedAStalledLineNoLongerHoldsTheDoor) {
  test::SimDoor sim;
  sim::SimFossil& fossil = sim.open_remote();
  fossil.line.room = 0;
  sim::SimClock& clock = sim.machine.clock();
  const std::uint64_t start = clock.now_ms();
  clock.at(start + 3000, [&] { sim.door.state().call_ended = 1; });  // say, SIGTERM's break
  sim.door.door_puts("A SCREEN THE CALLER NEVER READS");
  const std::uint64_t ended = clock.now_ms();
  EXPECT_LT(ended, start + 3000 + 2000);
  sim.door.door_puts("\r\n\x07Sysop has requested your return to the board...");
  EXPECT_LT(clock.now_ms(), ended + 100);  // not a second a byte
  EXPECT_EQ(fossil.sent, "");
}

}  // namespace
}  // namespace qpool::door
