#pragma once
// The wire of a UART whose far side is a Linux serial device, opened only when the door first
// programs the port's modem control (so a local call, or a call on another port, never touches
// the device, which may belong to another node). A device that cannot be opened, or a port with
// no device mapped to it, is a line without carrier: the door ends the call as for a caller who
// has gone, and standard error says why. Once open, the device is a buffered wire.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "host/buffered_wire.hpp"
#include "host/host_clock.hpp"
#include "pc/wire.hpp"

namespace qpool::host {

class DeviceWire : public pc::Wire {
 public:
  // `device` is the path to open, or nothing with `no_device_reason` saying why there is none.
  DeviceWire(HostClock& clock, std::optional<std::string> device, std::string no_device_reason);
  DeviceWire(const DeviceWire&) = delete;
  DeviceWire& operator=(const DeviceWire&) = delete;

  std::size_t send(std::span<const std::uint8_t> bytes) override;
  std::size_t receive(std::span<std::uint8_t> room) override;
  pc::ModemLines modem_lines() override;
  void set_dtr(bool on) override;
  void set_rts(bool on) override;
  // A device with modem lines has a modem behind it; a pty, or no device at all, has none.
  bool has_modem() const override { return line_ && line_->has_modem(); }
  void step() override;

  bool opened() const { return line_ != nullptr; }
  // Sends what the wire holds, as far as the device takes it now.
  void flush() override {
    if (line_) line_->flush();
  }
  // The caller is gone (SIGHUP): the carrier drops.
  void hang_up() {
    if (line_) line_->hang_up();
  }

 private:
  void open_once();

  HostClock& clock_;
  std::optional<std::string> device_;
  std::string no_device_reason_;
  bool tried_ = false;
  std::unique_ptr<BufferedWire> line_;
};

}  // namespace qpool::host
