#pragma once
// The programmable interval timer: channel 0 gives the 18.2 Hz system tick (the BIOS divisor of
// 65536 on the 1.193182 MHz input clock), channel 2 with the gate bits of port 61h drives the
// speaker. Tick k falls at k * 65536 / 1193182 seconds of machine time.
#include <cstdint>
#include <functional>

#include "pc/port_device.hpp"

namespace qpool::pc {

class Pit8254 : public PortDevice {
 public:
  static constexpr std::uint32_t kInputHz = 1193182;
  static constexpr std::uint16_t kChannel0Port = 0x40;
  static constexpr std::uint16_t kModePort = 0x43;
  static constexpr std::uint16_t kChannel2Port = 0x42;
  static constexpr std::uint16_t kSpeakerPort = 0x61;

  // Called with (on, frequency in Hz) when the speaker starts or stops sounding.
  explicit Pit8254(std::function<void(bool, unsigned)> speaker = {})
      : speaker_(std::move(speaker)) {}

  static std::uint64_t tick_time_ms(std::uint64_t tick) { return tick * 65536000ULL / kInputHz; }
  // The number of ticks that have fallen by `now_ms`.
  static std::uint64_t ticks_due_at(std::uint64_t now_ms);
  std::uint64_t ticks_delivered() const { return ticks_; }
  std::uint64_t next_tick_ms() const { return tick_time_ms(ticks_ + 1); }
  void count_tick() { ++ticks_; }
  // Moves the tick count to the one due at `now_ms` without delivering the ticks in between.
  void skip_to(std::uint64_t now_ms);

  std::uint8_t read_port(std::uint16_t port) override;
  void write_port(std::uint16_t port, std::uint8_t value) override;
  bool speaker_on() const { return (gate_ & 0x03) == 0x03; }
  unsigned speaker_hz() const { return divisor_ ? kInputHz / divisor_ : 0; }

 private:
  void update_speaker(bool was_on, unsigned was_hz);

  std::uint64_t ticks_ = 0;
  std::uint8_t gate_ = 0;
  std::uint16_t divisor_ = 0;
  bool low_byte_next_ = true;
  std::function<void(bool, unsigned)> speaker_;
};

}  // namespace qpool::pc
