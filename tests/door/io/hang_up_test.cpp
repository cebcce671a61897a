// A caller known to be gone ends the call at the carrier watch's next sample; a modem's carrier
// that drops keeps the watch's ten samples, since it may come back.
#include <gtest/gtest.h>

#include "door/io/door_tick.hpp"
#include "support/sim_door.hpp"

namespace qpool::door {
namespace {

// The machine's time of the `n`th tick after `first`.
std::uint64_t ms_after_ticks(std::uint64_t first, std::uint64_t n) {
  return pc::Pit8254::tick_time_ms(first + n);
}

struct Case {
  const char* name;
  bool fossil;
  bool for_good;  // the line closes (a socket, a pty) rather than a modem dropping DCD
  std::uint64_t most_samples;
};

TEST(CarrierWatch, ALineThatIsGoneForGoodEndsTheCallAtTheNextSample) {
  const Case cases[] = {
      {"FOSSIL line closed", true, true, 1},
      {"UART line closed", false, true, 1},
      {"FOSSIL modem without carrier", true, false, 10},
      {"UART modem without carrier", false, false, 10},
  };
  for (const Case& c : cases) {
    test::SimDoor sim;
    sim::SimLine& line = c.fossil ? sim.open_remote().line : sim.open_uart(1);
    sim.door.door_set_keyboard_timeout(2, 6);
    sim::SimClock& clock = sim.machine.clock();
    const std::uint64_t from = sim.machine.pc().pit().ticks_delivered();
    clock.at(clock.now_ms() + 1, [&] { c.for_good ? line.close() : line.set_carrier(false); });
    while (!sim.door.call_ended()) sim.door.door_inkey();
    EXPECT_EQ(sim.door.state().exit_reason, EXIT_CARRIER_LOST) << c.name;
    const std::uint64_t samples_later =
        ms_after_ticks(from, (c.most_samples + 1) * DoorTick::kCarrierSampleTicks);
    EXPECT_LE(clock.now_ms(), samples_later) << c.name;
    if (!c.for_good) {
      EXPECT_GT(clock.now_ms(), ms_after_ticks(from, 9 * DoorTick::kCarrierSampleTicks)) << c.name;
    }
  }
}

}  // namespace
}  // namespace qpool::door
