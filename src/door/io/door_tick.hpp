#pragma once
// The door's clock tick: a handler on the timer interrupt for the whole call, chained in front of
// the one that was there. It watches the caller's carrier, counts the caller's idle time and ends
// the call at the disconnect minute after warning with a tone and a bell, asks the key poll to
// redraw the status line each tick-minute, and times the warning tone.
//
// A tick-second is 19 ticks (about 1.04 s), a tick-minute 59 tick-seconds (1121 ticks); the
// carrier is sampled every 9 ticks, and ten samples without it, in all of the call, end it.
//
// Most ticks only count. The tick tells the machine (Pc::set_tick_planner) how far ahead the next
// tick lies that can change anything else, so that an idle door sleeps until then; the ticks in
// between are delivered when it wakes and count the same. While the caller's minutes are counted,
// the turn of the wall clock's minute is such a tick: the key poll then checks the time left.
#include <cstdint>

#include "door/io/door_state.hpp"
#include "pc/pc.hpp"

namespace qpool::door {

class Comm;

class DoorTick {
 public:
  static constexpr std::uint16_t kTicksPerSecond = 19;
  static constexpr std::uint8_t kSecondsPerMinute = 59;
  static constexpr std::uint16_t kTicksPerMinute = kTicksPerSecond * kSecondsPerMinute;
  static constexpr std::uint16_t kCarrierSampleTicks = 9;
  static constexpr std::uint16_t kCarrierLowLimit = 9;  // more low samples than this end the call
  static constexpr std::uint16_t kToneTicks = 4;

  DoorTick(pc::Pc& pc, DoorState& state, Comm& comm) : pc_(pc), state_(state), comm_(comm) {}
  DoorTick(const DoorTick&) = delete;
  DoorTick& operator=(const DoorTick&) = delete;
  ~DoorTick();

  // Puts the tick on the timer vector (at port open) and takes it away again (at port close).
  void install();
  void remove();
  bool installed() const { return installed_; }

  // The inactivity warning: a short tone on the local speaker and a bell to the caller.
  void door_warning_beep();
  // Clears the speaker's gate bits.
  void speaker_off();
  // The caller did something: the idle count starts again.
  void door_reset_idle();

  // How many ticks after the last one the next tick falls that can change more than these
  // counters; Pc::kNoTickNeeded when none can.
  std::uint64_t ticks_to_next_needed() const;
  // Ticks until the first one at or after the wall clock's next minute.
  std::uint64_t ticks_to_next_clock_minute() const;

  // The handler's own counters.
  std::uint16_t tick_count = 0;          // ticks since the last tick-second
  std::uint16_t carrier_countdown = 10;  // ticks to the next carrier sample
  std::uint16_t carrier_low_samples = 0;
  std::uint8_t status_seconds = 0;  // tick-seconds towards the next status refresh
  std::uint16_t beep_ticks = kToneTicks;
  std::uint16_t beep_on = 0;

 private:
  void door_tick(pc::Regs& regs);
  bool carrier_watched() const;
  // Samples the carrier; true when the call has now lost it.
  bool carrier_lost();
  void count_second();
  void count_idle_minute();
  void time_tone();

  pc::Pc& pc_;
  DoorState& state_;
  Comm& comm_;
  pc::Handler previous_;
  bool installed_ = false;
};

}  // namespace qpool::door
