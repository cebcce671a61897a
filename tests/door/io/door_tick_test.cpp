// The door's clock tick on the simulated clock: the carrier watch, the inactivity warnings and
// disconnect, the status minute, the tone, and the guard that suspends it. Every case runs twice:
// with the idle wait sleeping past the ticks that change nothing, and with every tick waking it.
#include "door/io/door_tick.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "pc/uart16550.hpp"
#include "support/sim_door.hpp"

namespace qpool::door {
namespace {

using pc::Pit8254;

std::uint64_t at_tick(std::uint64_t tick) { return Pit8254::tick_time_ms(tick); }
// The tick on which idle minute `n` ends, for an idle count started at the door's first tick.
std::uint64_t idle_minute(std::uint64_t n) { return at_tick(DoorTick::kTicksPerMinute * n); }

class DoorTickTest : public ::testing::TestWithParam<bool> {
 protected:
  DoorTickTest() {
    pc().set_idle_tick_skipping(GetParam());
    sim.machine.clock().set_idle_limit_ms(3600'000);
    // The handler under the door's on the timer vector, as the BIOS's is: it counts the ticks
    // that the door passes on.
    const pc::Handler below = pc().dos_get_vector(pc::Pc::kTimerVector);
    pc().dos_set_vector(pc::Pc::kTimerVector, [this, below](pc::Regs& r) {
      ++chained;
      below(r);
    });
  }

  pc::Pc& pc() { return sim.machine.pc(); }
  sim::SimClock& clock() { return sim.machine.clock(); }
  DoorState& state() { return door.state(); }
  DoorTick& tick() { return door.comm().tick(); }

  // A caller on the FOSSIL line, with the entry module's inactivity settings.
  sim::SimFossil& open_remote() {
    sim::SimFossil& line = sim.open_remote();
    door.door_set_keyboard_timeout(2, 6);
    return line;
  }

  // The door waits for a key, as at a prompt, until the clock reaches `ms` or the call ends.
  void poll_until(std::uint64_t ms) {
    clock().at(ms, [] {});
    while (clock().now_ms() < ms && !door.call_ended()) door.door_inkey();
  }
  // The same, going on after the call has ended; a poll no longer waits then, so the machine's
  // own wait lets the time pass between the polls.
  void keep_polling_until(std::uint64_t ms) {
    clock().at(ms, [] {});
    while (clock().now_ms() < ms) {
      door.door_inkey();
      if (door.call_ended()) sim.machine.pc().give_up_time_slice();
    }
  }

  static long bells(const sim::SimFossil& line) { return std::ranges::count(line.sent, '\x07'); }

  bool screen_shows(std::string_view text) const {
    for (int row = 1; row <= pc::Video::kRows; ++row) {
      if (sim.machine.row_text(row).find(text) != std::string::npos) return true;
    }
    return false;
  }

  test::SimDoor sim;
  Door& door = sim.door;
  std::uint64_t chained = 0;
};

INSTANTIATE_TEST_SUITE_P(IdleWait, DoorTickTest, ::testing::Values(true, false),
                         [](const auto& info) {
                           return info.param ? "SleepsPastQuietTicks" : "WakesAtEveryTick";
                         });

TEST_P(DoorTickTest, TenCarrierSamplesWithoutCarrierInTwoDropsEndTheCall) {
  sim::SimFossil& line = open_remote();
  clock().at(10'000, [&] { line.set_carrier(false); });
  clock().at(13'000, [&] { line.set_carrier(true); });
  clock().at(20'000, [&] { line.set_carrier(false); });
  // Samples fall every 9 ticks from tick 10: six of them (ticks 190 to 235) in the first drop.
  poll_until(19'000);
  EXPECT_FALSE(door.call_ended());
  EXPECT_EQ(tick().carrier_low_samples, 6);
  EXPECT_EQ(state().exit_reason, EXIT_NORMAL);
  // The fourth sample of the second drop, tick 397, is the tenth without carrier.
  poll_until(30'000);
  ASSERT_TRUE(door.call_ended());
  EXPECT_EQ(clock().now_ms(), at_tick(397));
  EXPECT_EQ(state().remote_down, 1);
  EXPECT_EQ(state().exit_reason, EXIT_CARRIER_LOST);

  line.take_sent();
  door.door_close();
  EXPECT_TRUE(screen_shows("CARRIER LOST!!"));
  EXPECT_EQ(line.take_sent(), "");  // nobody is there to read it
}

TEST_P(DoorTickTest, WarnsAtIdleMinutesTwoToFiveAndDisconnectsAtSix) {
  sim::SimFossil& line = open_remote();
  for (std::uint64_t minute = 2; minute <= 5; ++minute) {
    poll_until(idle_minute(minute) - 1);
    EXPECT_EQ(bells(line), static_cast<long>(minute) - 2) << "before idle minute " << minute;
    poll_until(idle_minute(minute));
    EXPECT_EQ(bells(line), static_cast<long>(minute) - 1) << "at idle minute " << minute;
  }
  EXPECT_FALSE(door.call_ended());
  poll_until(idle_minute(7));
  ASSERT_TRUE(door.call_ended());
  EXPECT_EQ(clock().now_ms(), idle_minute(6));  // 369 428 ms
  EXPECT_EQ(state().keyboard_timed_out, 1);
  EXPECT_EQ(state().exit_reason, EXIT_KEYBOARD_TIMEOUT);
  EXPECT_EQ(bells(line), 5);  // the disconnect minute sounds the warning too

  line.take_sent();
  door.door_close();
  EXPECT_NE(line.take_sent().find("\r\n\x07"
                                  "Automatic disconnect, Keyboard Timeout!"),
            std::string::npos);
  EXPECT_TRUE(screen_shows("Automatic disconnect, Keyboard Timeout!"));
}

TEST_P(DoorTickTest, AKeyEverySixtySecondsIsNeverWarned) {
  struct Source {
    const char* name;
    bool from_caller;
  };
  for (const Source source : {Source{"local key", false}, Source{"caller's byte", true}}) {
    test::SimDoor fresh;
    fresh.machine.pc().set_idle_tick_skipping(GetParam());
    sim::SimFossil& line = fresh.open_remote();
    fresh.door.door_set_keyboard_timeout(2, 6);
    fresh.machine.clock().set_idle_limit_ms(3600'000);  // ten minutes of keys
    for (std::uint64_t at = 60'000; at < 600'000; at += 60'000) {
      if (source.from_caller) {
        fresh.machine.clock().at(at, [&line] { line.type("x"); });
      } else {
        fresh.machine.type_at(at, "x");
      }
    }
    fresh.machine.clock().at(600'000, [] {});
    while (fresh.machine.clock().now_ms() < 600'000 && !fresh.door.call_ended()) {
      fresh.door.door_inkey();
    }
    EXPECT_FALSE(fresh.door.call_ended()) << source.name;
    EXPECT_EQ(bells(line), 0) << source.name;
    EXPECT_EQ(fresh.door.state().idle_minutes, 0) << source.name;
  }
}

TEST_P(DoorTickTest, ADisconnectMinuteBelowTheWarningMinuteNeverDisconnects) {
  sim::SimFossil& line = open_remote();
  door.door_set_keyboard_timeout(7, 5);
  poll_until(idle_minute(7) - 1);
  EXPECT_EQ(bells(line), 0);
  poll_until(idle_minute(9));
  EXPECT_EQ(bells(line), 3);  // minutes 7, 8 and 9
  EXPECT_FALSE(door.call_ended());
  EXPECT_EQ(state().keyboard_timed_out, 0);
}

TEST_P(DoorTickTest, ALocalCallWatchesNoCarrierButEndsAtTheDisconnectMinute) {
  // A line without carrier stands ready, but the call is local.
  sim::SimFossil line(pc());
  line.set_carrier(false);
  sim.open_local();
  state().fossil_mode = 1;
  state().port_open = 1;
  door.door_set_keyboard_timeout(2, 6);

  poll_until(idle_minute(6) - 1);
  EXPECT_FALSE(door.call_ended());
  EXPECT_EQ(tick().carrier_low_samples, 0);
  EXPECT_EQ(sim.machine.console().tones, 4);  // the sysop hears the warnings
  poll_until(idle_minute(7));
  ASSERT_TRUE(door.call_ended());
  EXPECT_EQ(clock().now_ms(), idle_minute(6));
  EXPECT_EQ(state().exit_reason, EXIT_KEYBOARD_TIMEOUT);
  EXPECT_EQ(bells(line), 0);  // no bell on a local call
  EXPECT_TRUE(pc().pit().speaker_on());

  door.door_close();
  EXPECT_TRUE(screen_shows("Automatic disconnect, Keyboard Timeout!"));
  EXPECT_FALSE(pc().pit().speaker_on());  // the close silences a tone still sounding
}

TEST_P(DoorTickTest, TickBusySuspendsEveryCountUntilCleared) {
  sim::SimFossil& line = open_remote();
  line.set_carrier(false);
  state().tick_busy = 1;  // as the sysop's DOS shell leaves it while it runs
  poll_until(at_tick(7000));
  EXPECT_FALSE(door.call_ended());
  EXPECT_EQ(tick().carrier_low_samples, 0);
  EXPECT_EQ(tick().tick_count, 0);
  EXPECT_EQ(state().idle_minutes, 0);
  EXPECT_EQ(state().idle_seconds, 0);
  EXPECT_EQ(state().status_refresh_due, 0);
  EXPECT_EQ(bells(line), 0);
  EXPECT_EQ(chained, 7000U);  // every tick went on to the handler below

  state().tick_busy = 0;
  poll_until(at_tick(8000));
  ASSERT_TRUE(door.call_ended());
  EXPECT_EQ(clock().now_ms(), at_tick(7000 + 10 + 9 * 9));  // the tenth sample after resuming
  EXPECT_EQ(state().exit_reason, EXIT_CARRIER_LOST);
}

TEST_P(DoorTickTest, AfterTheRemoteLineIsDownNothingMoreIsCounted) {
  sim::SimFossil& line = open_remote();
  line.set_carrier(false);
  poll_until(at_tick(200));
  ASSERT_TRUE(door.call_ended());  // ten samples, ticks 10 to 91
  const std::uint16_t ticks = tick().tick_count;
  const std::uint8_t seconds = state().idle_seconds;
  keep_polling_until(idle_minute(8));
  EXPECT_EQ(tick().tick_count, ticks);
  EXPECT_EQ(state().idle_seconds, seconds);
  EXPECT_EQ(state().idle_minutes, 0);
  EXPECT_EQ(tick().status_seconds, 4);  // as the end left it
  EXPECT_EQ(state().status_refresh_due, 0);
  EXPECT_EQ(state().keyboard_timed_out, 0);
  EXPECT_EQ(bells(line), 0);
}

TEST_P(DoorTickTest, TheWarningToneSoundsOnlyWhenTheSysopHasNotTurnedItOff) {
  struct Case {
    std::uint16_t local_beep_off;
    int tones;
  };
  for (const Case c : {Case{1, 0}, Case{0, 1}}) {
    test::SimDoor fresh;
    fresh.machine.pc().set_idle_tick_skipping(GetParam());
    sim::SimFossil& line = fresh.open_remote();
    fresh.door.state().local_beep_off = c.local_beep_off;
    const auto poll_to = [&](std::uint64_t ms) {
      fresh.machine.clock().at(ms, [] {});
      while (fresh.machine.clock().now_ms() < ms) fresh.door.door_inkey();
    };
    const sim::SimConsole& console = fresh.machine.console();
    poll_to(idle_minute(2));
    EXPECT_EQ(bells(line), 1) << "beep off " << c.local_beep_off;  // the caller always hears it
    EXPECT_EQ(console.tones, c.tones) << "beep off " << c.local_beep_off;
    if (c.tones == 0) {
      EXPECT_FALSE(fresh.machine.pc().pit().speaker_on());
      continue;
    }
    EXPECT_EQ(console.tone_hz, Pit8254::kInputHz / 0x190);  // about 2.98 kHz
    // The tone ends on the third tick after the one that started it.
    poll_to(at_tick(DoorTick::kTicksPerMinute * 2 + 3) - 1);
    EXPECT_TRUE(fresh.machine.pc().pit().speaker_on());
    poll_to(at_tick(DoorTick::kTicksPerMinute * 2 + 3));
    EXPECT_FALSE(fresh.machine.pc().pit().speaker_on());
    EXPECT_EQ(console.tone_hz, 0U);
  }
}

TEST_P(DoorTickTest, TheStatusLineIsDueEachTickMinute) {
  open_remote();
  poll_until(at_tick(DoorTick::kTicksPerMinute) - 1);
  EXPECT_EQ(state().status_refresh_due, 0);
  poll_until(at_tick(DoorTick::kTicksPerMinute));
  EXPECT_EQ(state().status_refresh_due, 1);
}

TEST_P(DoorTickTest, CloseTakesTheTickOffTheTimerVector) {
  open_remote();
  poll_until(at_tick(100));
  door.comm().comm_close();
  const std::uint16_t ticks = tick().tick_count;
  pc().delay_ms(5000);
  EXPECT_EQ(tick().tick_count, ticks);
  EXPECT_EQ(chained, pc().pit().ticks_delivered());
}

// On a port of our own the tick reads the carrier from the UART's modem status register, and
// the warning's bell goes straight to its transmitter.
TEST_P(DoorTickTest, OnOurUartTheCarrierComesFromTheModemStatusRegister) {
  sim::SimLine& wire = sim.open_uart(1);
  ASSERT_EQ(state().port_open, 1);
  door.door_set_keyboard_timeout(2, 6);

  poll_until(idle_minute(2) + 100);
  EXPECT_EQ(wire.sent, "\x07");
  EXPECT_FALSE(door.call_ended());
  const std::uint64_t dropped_at = pc().pit().ticks_delivered();
  clock().at(clock().now_ms() + 1, [&] { wire.set_carrier(false); });
  poll_until(idle_minute(3) - 1);
  ASSERT_TRUE(door.call_ended());
  EXPECT_EQ(state().exit_reason, EXIT_CARRIER_LOST);
  EXPECT_LE(clock().now_ms(), at_tick(dropped_at + 10 * DoorTick::kCarrierSampleTicks));
}

// What the skipping saves: an idle door wakes for the ticks that matter, not for every tick. The
// status minute is one of them: the bar's clock is redrawn as each minute ends, though no idle
// minute warns then (the first warns at minute 2) and no carrier sample wakes the door.
TEST(DoorTickWakes, AnIdleDoorWakesOnlyForTheTicksThatMatter) {
  struct Case {
    const char* name;
    bool remote;
    bool carrier_loss_wakes;
    bool skipping;
    std::uint64_t most_waits;
    std::uint64_t fewest_waits;
  };
  // Ten idle minutes: 10 923 ticks, 1213 carrier samples, 9 status minutes, warnings 2 to 5.
  const Case cases[] = {
      {"local call", false, false, true, 30, 0},
      {"caller on a socket", true, true, true, 30, 0},
      {"caller on a modem", true, false, true, 1300, 1200},
      {"every tick", false, false, false, 11000, 10900},
  };
  for (const Case& c : cases) {
    test::SimDoor sim;
    sim.machine.pc().set_idle_tick_skipping(c.skipping);
    if (c.remote) {
      sim.open_remote();
    } else {
      sim.open_local();
    }
    sim.machine.pc().set_carrier_loss_wakes(c.carrier_loss_wakes);
    sim.door.door_set_keyboard_timeout(2, 99);
    sim::SimClock& clock = sim.machine.clock();
    clock.set_idle_limit_ms(3600'000);  // ten idle minutes, past the usual keyboard timeout
    std::vector<std::uint64_t> redrawn_at;
    sim.door.set_status_refresh([&] {
      redrawn_at.push_back(clock.now_ms());
      sim.door.state().status_refresh_due = 0;
    });
    clock.at(600'000, [] {});
    while (clock.now_ms() < 600'000) sim.door.door_inkey();
    EXPECT_LE(clock.waits(), c.most_waits) << c.name;
    EXPECT_GE(clock.waits(), c.fewest_waits) << c.name;
    EXPECT_EQ(sim.door.state().idle_minutes, 9) << c.name;
    EXPECT_EQ(redrawn_at.size(), 9U) << c.name;
    for (std::uint64_t minute = 1; minute <= redrawn_at.size(); ++minute) {
      const std::uint64_t due = at_tick(DoorTick::kTicksPerMinute * minute);
      EXPECT_GE(redrawn_at[minute - 1], due) << c.name << ", minute " << minute;
      EXPECT_LE(redrawn_at[minute - 1], at_tick(DoorTick::kTicksPerMinute * minute + 1))
          << c.name << ", minute " << minute;
    }
  }
}

}  // namespace
}  // namespace qpool::door
