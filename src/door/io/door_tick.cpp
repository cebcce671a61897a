#include "door/io/door_tick.hpp"

#include <algorithm>

#include "door/io/comm.hpp"
#include "pc/pit8254.hpp"

namespace qpool::door {

namespace {

constexpr std::uint8_t kSpeakerGate = 0x03;         // port 61h: timer 2 gate and speaker data
constexpr std::uint8_t kChannel2SquareWave = 0xB6;  // channel 2, low then high byte, mode 3
constexpr std::uint16_t kToneDivisor = 0x0190;      // 1193182 Hz / 400: about 2.98 kHz
constexpr std::uint8_t kCarrierDetect = 0x80;       // modem status bit 7
constexpr std::uint8_t kBell = 0x07;

// The number of steps, 1 to 256, by which an 8-bit count that goes up by one reaches `target`.
std::uint64_t steps_to(std::uint8_t count, std::uint8_t target) {
  return static_cast<std::uint8_t>(target - count - 1) + 1ULL;
}

}  // namespace

DoorTick::~DoorTick() { remove(); }

void DoorTick::install() {
  if (installed_) return;
  pc_.disable_interrupts();
  previous_ = pc_.dos_get_vector(pc::Pc::kTimerVector);
  pc_.dos_set_vector(pc::Pc::kTimerVector, [this](pc::Regs& r) { door_tick(r); });
  pc_.set_tick_planner([this] { return ticks_to_next_needed(); });
  installed_ = true;
  pc_.enable_interrupts();
}

void DoorTick::remove() {
  if (!installed_) return;
  pc_.disable_interrupts();
  pc_.dos_set_vector(pc::Pc::kTimerVector, previous_);
  pc_.set_tick_planner({});
  installed_ = false;
  pc_.enable_interrupts();
}

void DoorTick::door_reset_idle() {
  pc_.disable_interrupts();
  state_.idle_seconds = 0;
  state_.idle_minutes = 0;
  pc_.enable_interrupts();
}

void DoorTick::door_tick(pc::Regs& regs) {
  pc_.disable_interrupts();
  if (state_.tick_busy == 1) {
    // A tick while one is still handled, or while the DOS shell runs: it only chains.
    pc_.enable_interrupts();
    if (previous_) previous_(regs);
    return;
  }
  state_.tick_busy = 1;
  pc_.enable_interrupts();
  if (state_.remote_down != 1) {
    ++tick_count;
    if (!(carrier_watched() && carrier_lost()) && tick_count > kTicksPerSecond - 1) {
      tick_count = 0;
      count_second();
    }
  }
  time_tone();
  state_.tick_busy = 0;
  pc_.enable_interrupts();
  if (previous_) previous_(regs);
}

bool DoorTick::carrier_watched() const {
  return !(state_.local_mode & 1) && (state_.port_open & 1);
}

bool DoorTick::carrier_lost() {
  if (--carrier_countdown != 0) return false;
  carrier_countdown = kCarrierSampleTicks;
  if (comm_.comm_modem_status() & kCarrierDetect) return false;
  // A modem's carrier may drop for a moment and come back; a line known to be gone will not.
  if (comm_.comm_line_gone()) carrier_low_samples = kCarrierLowLimit;
  if (++carrier_low_samples <= kCarrierLowLimit) return false;
  state_.remote_down = 1;
  state_.exit_reason = EXIT_CARRIER_LOST;
  state_.call_ended = 1;
  return true;
}

void DoorTick::count_second() {
  if (++status_seconds == kSecondsPerMinute) {
    status_seconds = 0;
    state_.status_refresh_due = 1;
  }
  if (++state_.idle_seconds == kSecondsPerMinute) {
    state_.idle_seconds = 0;
    count_idle_minute();
  }
}

void DoorTick::count_idle_minute() {
  ++state_.idle_minutes;
  if (state_.idle_minutes < state_.keyboard_warn_minutes) return;
  if (state_.idle_minutes == state_.keyboard_disconnect_minutes) {
    state_.keyboard_timed_out = 1;
    state_.exit_reason = EXIT_KEYBOARD_TIMEOUT;
    door_warning_beep();
    state_.call_ended = 1;
  } else {
    door_warning_beep();
  }
}

void DoorTick::time_tone() {
  if (beep_on != 1) return;
  if (--beep_ticks != 0) return;
  beep_ticks = kToneTicks;
  beep_on = 0;
  speaker_off();
}

void DoorTick::door_warning_beep() {
  if (state_.local_display_on == 1 && state_.local_beep_off != 1) {
    beep_on = 1;
    const std::uint8_t gate = pc_.inp(pc::Pit8254::kSpeakerPort);
    if ((gate & kSpeakerGate) == 0) {
      pc_.outp(pc::Pit8254::kSpeakerPort, static_cast<std::uint8_t>(gate | kSpeakerGate));
      pc_.outp(pc::Pit8254::kModePort, kChannel2SquareWave);
    }
    pc_.outp(pc::Pit8254::kChannel2Port, static_cast<std::uint8_t>(kToneDivisor & 0xFF));
    pc_.outp(pc::Pit8254::kChannel2Port, static_cast<std::uint8_t>(kToneDivisor >> 8));
  }
  if (!(state_.local_mode & 1) && (state_.port_open & 1) && state_.tx_active != 1) {
    comm_.comm_wait_thr_empty();
    comm_.comm_send_direct(kBell);
  }
}

void DoorTick::speaker_off() {
  const std::uint8_t gate = pc_.inp(pc::Pit8254::kSpeakerPort);
  pc_.outp(pc::Pit8254::kSpeakerPort, static_cast<std::uint8_t>(gate & ~kSpeakerGate));
}

// The key poll checks the caller's minutes, so a door waiting for a key wakes when the wall
// clock's minute turns: the first tick at or after it, with one tick more for the part of a tick
// since the last one delivered.
std::uint64_t DoorTick::ticks_to_next_clock_minute() const {
  const pc::WallTime now = pc_.time_of_day();
  const std::uint64_t ms = (60 - now.second) * 1000ULL - now.hundredths * 10ULL;
  const std::uint64_t tick_ms_scaled = 65536000ULL;  // one tick is this many ms / kInputHz
  return (ms * pc::Pit8254::kInputHz + tick_ms_scaled - 1) / tick_ms_scaled + 1;
}

// Counts ahead from the counters as they stand: the tone's end, the next carrier sample that can
// differ, the next status minute and the next idle minute that warns or disconnects. Called
// before every wait, so a reset of the idle count or new limits are seen at once.
std::uint64_t DoorTick::ticks_to_next_needed() const {
  if (state_.tick_busy == 1) return pc::Pc::kNoTickNeeded;  // the ticks only chain
  std::uint64_t next = pc::Pc::kNoTickNeeded;
  if (beep_on == 1) next = beep_ticks == 0 ? 0x10000 : beep_ticks;
  if (state_.time_limit_counted == 1 && state_.call_ended == 0) {
    next = std::min(next, ticks_to_next_clock_minute());
  }
  if (state_.remote_down == 1) return next;
  if (carrier_watched() && !pc_.carrier_loss_wakes()) {
    next = std::min<std::uint64_t>(next, carrier_countdown == 0 ? 0x10000 : carrier_countdown);
  }
  // The tick count is 0 to 18 between ticks; the tick that takes it past 18 ends a tick-second.
  const std::uint64_t to_second = tick_count < kTicksPerSecond ? kTicksPerSecond - tick_count : 1;
  const auto to_minute_of = [&](std::uint8_t seconds) {
    return to_second + kTicksPerSecond * (steps_to(seconds, kSecondsPerMinute) - 1);
  };
  next = std::min(next, to_minute_of(status_seconds));
  // The first idle minute from which the warning sounds (the count wraps at 256).
  const auto coming = static_cast<std::uint8_t>(state_.idle_minutes + 1);
  const std::uint64_t minutes =
      coming >= state_.keyboard_warn_minutes ? 1 : 1 + (state_.keyboard_warn_minutes - coming);
  return std::min(next, to_minute_of(state_.idle_seconds) + kTicksPerMinute * (minutes - 1));
}

}  // namespace qpool::door
