/*
 * Forwards the UART's calls to a BufferedWire once there is one and answers for an empty port
 * until then. Only set_dtr and set_rts can create it, through open_once; the other calls just test
 * line_.
 */
#include "host/device_wire.hpp"

#include <cstdio>

namespace qpool::host {

DeviceWire::DeviceWire(HostClock& clock, std::optional<std::string> device,
                       std::string no_device_reason)
    : clock_(clock), device_(std::move(device)), no_device_reason_(std::move(no_device_reason)) {}

void DeviceWire::open_once() {
  if (tried_) return;
  // Set before the attempt, so a failure is final: later DTR or RTS changes neither retry nor
  // print the reason again.
  tried_ = true;
  if (!device_) {
    std::fprintf(stderr, "qpool: %s\n", no_device_reason_.c_str());
    return;
  }
  if (auto tty = open_callers_line(*device_)) {
    line_ = std::make_unique<BufferedWire>(clock_, std::move(tty));
  }
}

// Bytes for a port nobody opened go nowhere, as on a UART with no cable.
std::size_t DeviceWire::send(std::span<const std::uint8_t> bytes) {
  // Claims the whole block as taken; 0 would mean the line is behind.
  return line_ ? line_->send(bytes) : bytes.size();
}

std::size_t DeviceWire::receive(std::span<std::uint8_t> room) {
  return line_ ? line_->receive(room) : 0;
}

pc::ModemLines DeviceWire::modem_lines() { return line_ ? line_->modem_lines() : pc::ModemLines{}; }

void DeviceWire::step() {
  if (line_) line_->step();
}

void DeviceWire::set_dtr(bool on) {
  open_once();
  if (line_) line_->set_dtr(on);
}

void DeviceWire::set_rts(bool on) {
  open_once();
  if (line_) line_->set_rts(on);
}

}  // namespace qpool::host
