#pragma once
// A UART's wire on a Linux line, buffered both ways. The UART hands over its FIFO at every step,
// a few bytes at a time; a system call for each would cost more than everything else the door
// does for a byte. So what it transmits collects here and leaves in large writes: when the
// program waits or asks the keyboard for a key, when a few kilobytes are held, once they have
// been held for a moment while the program runs on, before DTR drops, and when the wire goes.
// Bytes are never reordered or dropped while the line is there; a line that cannot take them all
// yet is watched, so a waiting door sends the rest as soon as it can, and meanwhile the wire takes
// from the UART only as the line moves (it never holds more than a few kilobytes), so the
// driver's own ring moves at the line's pace and its waits see a slow line move. What arrives is
// read in blocks when the host's wait finds the line readable and handed to the UART as its FIFO
// has room; the line is watched only while that block has been taken, so a wait is never woken by
// bytes nobody takes yet. While the door holds RTS low (its receive ring is full) the caller's
// bytes stay on the line, as a modem keeps them.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/caller_stream.hpp"
#include "host/host_clock.hpp"
#include "host/line_wire.hpp"
#include "pc/wire.hpp"
#include "text/escape_sequence.hpp"

namespace qpool::host {

class BufferedWire : public pc::Wire {
 public:
  // `stream` says what stands between the door and the line (telnet, UTF-8, homing after a
  // clear); with all of it off the bytes pass as they are.
  BufferedWire(HostClock& clock, std::unique_ptr<LineWire> line, CallerStreamSettings stream = {});
  ~BufferedWire() override;
  BufferedWire(const BufferedWire&) = delete;
  BufferedWire& operator=(const BufferedWire&) = delete;

  std::size_t send(std::span<const std::uint8_t> bytes) override;
  std::size_t receive(std::span<std::uint8_t> room) override;
  pc::ModemLines modem_lines() override;
  void set_dtr(bool on) override;
  void set_rts(bool on) override;
  bool has_modem() const override { return line_->has_modem(); }
  void step() override;
  void flush_when_idle() override {
    if (!took_at_last_step_) flush();
  }
  std::size_t unsent() const override { return held(); }
  void purge_unsent() override;
  bool hung_up() const override { return line_->hung_up(); }
  bool hang_up_wakes() const override { return line_->hang_up_wakes(); }

  // Sends what is held, as far as the line takes it now. A line that is behind is not tried
  // again here: the host's wait tries it as soon as it has room.
  void flush() override;
  // Bytes sent to the wire that have not reached the line yet.
  std::size_t held() const { return out_.size() - out_sent_; }
  // When the line last took a byte (or was last found with nothing to take).
  std::uint64_t last_moved_ms() const { return moved_at_ms_; }
  // The caller is gone (SIGHUP): the carrier drops.
  void hang_up();
  LineWire& line() { return *line_; }

 private:
  void send_held();
  void send_all();
  void before_wait();
  void watch_input();
  void watch_output(bool on);
  void take_block();
  std::size_t read_block();

  HostClock& clock_;
  std::unique_ptr<LineWire> line_;
  std::unique_ptr<CallerStream> stream_;  // none while every filter is off
  std::vector<std::uint8_t> raw_in_;      // a block as the line gave it, before the stream
  std::vector<std::uint8_t> decoded_;     // and as the stream gave it back
  std::vector<std::uint8_t> out_;
  std::size_t out_sent_ = 0;  // the front of out_ that has already left
  text::EscapeState sent_state_ = text::EscapeState::OUTSIDE;  // where the bytes sent left off
  std::uint64_t held_since_ms_ = 0;
  bool line_behind_ = false;       // the last flush left bytes the line could not take
  std::uint64_t moved_at_ms_ = 0;  // when the line last took a byte, or was last found idle
  std::array<std::uint8_t, 4096> in_{};
  std::size_t in_next_ = 0;
  std::size_t in_end_ = 0;
  bool readable_ = true;  // whatever the caller typed before the door came
  bool watching_input_ = false;
  bool rts_ = true;                 // low: the caller's side holds its bytes, as a modem does
  bool took_since_wait_ = false;    // the UART took bytes since the machine last waited
  bool sent_since_step_ = false;    // bytes came from the transmitter since its last step
  bool took_at_last_step_ = false;  // and in the step before: it is in the middle of a burst
  std::uint64_t sampled_at_ms_ = 0;
  bool sampled_ = false;
  pc::ModemLines sample_{};
};

}  // namespace qpool::host
