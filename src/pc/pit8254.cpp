#include "pc/pit8254.hpp"

#include <algorithm>

namespace qpool::pc {

std::uint64_t Pit8254::ticks_due_at(std::uint64_t now_ms) {
  std::uint64_t due = now_ms * kInputHz / 65536000ULL;
  while (tick_time_ms(due + 1) <= now_ms) ++due;
  while (due > 0 && tick_time_ms(due) > now_ms) --due;
  return due;
}

void Pit8254::skip_to(std::uint64_t now_ms) { ticks_ = std::max(ticks_, ticks_due_at(now_ms)); }

std::uint8_t Pit8254::read_port(std::uint16_t port) { return port == kSpeakerPort ? gate_ : 0; }

void Pit8254::write_port(std::uint16_t port, std::uint8_t value) {
  const bool was_on = speaker_on();
  const unsigned was_hz = speaker_hz();
  if (port == kModePort) {
    if ((value >> 6) == 2) low_byte_next_ = true;  // channel 2: low byte first, then high
  } else if (port == kChannel2Port) {
    divisor_ = low_byte_next_ ? static_cast<std::uint16_t>((divisor_ & 0xFF00) | value)
                              : static_cast<std::uint16_t>((divisor_ & 0x00FF) | (value << 8));
    low_byte_next_ = !low_byte_next_;
  } else if (port == kSpeakerPort) {
    gate_ = value;
  }
  update_speaker(was_on, was_hz);
}

// Told when the speaker starts or stops, and when a sounding tone gets a whole new divisor (its
// high byte written), as a door that opens the gate before it sets the pitch does.
void Pit8254::update_speaker(bool was_on, unsigned was_hz) {
  if (!speaker_) return;
  const bool divisor_complete = low_byte_next_;
  if (speaker_on() != was_on || (speaker_on() && divisor_complete && speaker_hz() != was_hz)) {
    speaker_(speaker_on(), speaker_hz());
  }
}

}  // namespace qpool::pc
