#include "host/device_wire.hpp"

#include <cstdio>

namespace qpool::host {

namespace {
// The modem lines cost a system call; the driver reads them for every byte it sends, so a sample
// serves for this long. The carrier watch samples every half second.
constexpr std::uint64_t kSampleMs = 5;
}  // namespace

DeviceWire::DeviceWire(HostClock& clock, std::optional<std::string> device,
                       std::string no_device_reason)
    : clock_(clock), device_(std::move(device)), no_device_reason_(std::move(no_device_reason)) {}

DeviceWire::~DeviceWire() {
  if (watching_) clock_.remove_input(line_->wait_fd());
}

void DeviceWire::open_once() {
  if (tried_) return;
  tried_ = true;
  if (!device_) {
    std::fprintf(stderr, "qpool: %s\n", no_device_reason_.c_str());
    return;
  }
  std::string error;
  line_ = TtyWire::open(*device_, error);
  if (!line_) {
    std::fprintf(stderr, "qpool: cannot open the caller's line %s\n", error.c_str());
    return;
  }
  readable_ = true;  // whatever the caller typed before the door came
  watch_input();
}

// The descriptor is watched only while what it holds has all been taken: a UART whose FIFO is
// full leaves the rest on the device, and a wait must not be woken by bytes nobody takes yet.
void DeviceWire::watch_input() {
  if (watching_ || !line_) return;
  watching_ = true;
  clock_.add_input(line_->wait_fd(), [this] {
    readable_ = true;
    watching_ = false;
    clock_.remove_input(line_->wait_fd());
  });
}

std::size_t DeviceWire::send(std::span<const std::uint8_t> bytes) {
  // Bytes for a port nobody opened go nowhere, as on a UART with no cable.
  return line_ ? line_->send(bytes) : bytes.size();
}

std::size_t DeviceWire::receive(std::span<std::uint8_t> room) {
  if (!line_ || !readable_ || room.empty()) return 0;
  const std::size_t n = line_->receive(room);
  if (n < room.size() && !line_->hung_up()) {
    readable_ = false;  // drained: wait for the next bytes
    watch_input();
  }
  return n;
}

pc::ModemLines DeviceWire::modem_lines() {
  if (!line_) return {};
  const std::uint64_t now = clock_.now_ms();
  if (sampled_at_ms_ == 0 || now - sampled_at_ms_ >= kSampleMs) {
    sample_ = line_->modem_lines();
    sampled_at_ms_ = now == 0 ? 1 : now;
  }
  return sample_;
}

void DeviceWire::set_dtr(bool on) {
  open_once();
  if (line_) line_->set_dtr(on);
  sampled_at_ms_ = 0;
}

void DeviceWire::set_rts(bool on) {
  open_once();
  if (line_) line_->set_rts(on);
}

}  // namespace qpool::host
