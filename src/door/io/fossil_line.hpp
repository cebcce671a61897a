#pragma once
// The caller's line through a FOSSIL driver already loaded by the BBS: every operation is an
// interrupt 14h call on `fossil_port`. The driver buffers both ways and waits inside itself, so
// there is no ring of the door's own here; a transmit the driver gave up on is only asked again.
#include <cstdint>
#include <string_view>

#include "door/io/serial_line.hpp"
#include "pc/function_numbers.hpp"

namespace qpool::door {

class FossilLine : public SerialLine {
 public:
  explicit FossilLine(LineContext& context) : context_(context) {}

  // The initialise request `request` (1C00h or 0400h) on `port`; true when a driver answered
  // with its signature.
  bool initialise(std::uint16_t request, std::uint16_t port);

  void put_char(std::uint8_t byte) override;
  void send_text(std::string_view text) override;
  std::uint16_t rx_count() override;
  std::uint16_t get_byte() override;
  std::uint16_t tx_count() const override { return 0; }
  std::uint16_t drain() override { return context_.state.tx_blocked = 0; }
  std::uint16_t line_status() override;
  void kick_transmitter() override {}
  void abandon_output() override {}
  void discard_output() override {}
  void drop_queued_output() override;
  std::uint8_t modem_status() override;
  void raise_dtr() override;
  void lower_dtr() override;
  void send_direct(std::uint8_t byte) override { put_char(byte); }
  void wait_thr_empty() override {}
  bool modem_on_line() const override;
  bool line_gone() const override;
  void close() override;

 private:
  pc::Regs call(std::uint8_t function, std::uint8_t al = 0);
  bool open() const { return (context_.state.port_open & 1) != 0; }

  LineContext& context_;
  bool stalled_ = false;  // the last transmit timed out: the line took nothing for a while
};

}  // namespace qpool::door
