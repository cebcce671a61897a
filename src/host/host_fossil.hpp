#pragma once
// The FOSSIL driver of the Linux host: the serial services of interrupt 14h for one port, carried
// by a Linux line (standard input and output, a socket, a serial device). It buffers both ways as
// a FOSSIL driver does: what the door sends leaves in large writes when the door next looks at
// the line or waits, never a write per byte; what arrives is taken in whenever the host waits.
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "host/host_clock.hpp"
#include "host/line_wire.hpp"
#include "pc/pc.hpp"

namespace qpool::host {

class HostFossil {
 public:
  // Answers for `port` on `pc`'s vector 14h, chaining other ports to what was there before.
  HostFossil(pc::Pc& pc, HostClock& clock, std::unique_ptr<LineWire> line, std::uint16_t port);
  ~HostFossil();
  HostFossil(const HostFossil&) = delete;
  HostFossil& operator=(const HostFossil&) = delete;

  LineWire& line() { return *line_; }
  // Sends what is buffered, as far as the line takes it now.
  void flush();

 private:
  void service(pc::Regs& regs);
  void take_in();
  void transmit(std::uint8_t byte);
  void send_until(std::size_t left, std::uint64_t give_up_ms);
  void send_all();
  void watch_output(bool on);
  std::uint8_t modem_status();
  std::uint8_t line_status() const;

  pc::Pc& pc_;
  HostClock& clock_;
  std::unique_ptr<LineWire> line_;
  std::uint16_t port_;
  pc::Handler previous_;
  std::deque<std::uint8_t> received_;
  std::vector<std::uint8_t> pending_;
  std::uint8_t last_modem_status_ = 0;
};

}  // namespace qpool::host
