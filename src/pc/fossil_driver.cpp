#include "pc/fossil_driver.hpp"

#include <algorithm>

namespace qpool::pc {

FossilDriver::FossilDriver(Pc& pc, Wire& wire, std::uint16_t port, Settings settings)
    : pc_(pc), wire_(wire), port_(port), settings_(settings) {
  previous_ = pc_.dos_get_vector(Pc::kSerialVector);
  pc_.dos_set_vector(Pc::kSerialVector, [this](Regs& r) { service(r); });
  pc_.add_device_step([this] { wire_.step(); }, this);
  pc_.connect_line(Pc::LineKind::kFossil, port_, &wire_);
  // A line whose hang-up arrives as input wakes the machine by itself: its carrier need not be
  // sampled on the clock until then.
  pc_.set_carrier_loss_wakes(wire_.hang_up_wakes() && !wire_.hung_up());
  modem_status();
}

FossilDriver::~FossilDriver() {
  pc_.connect_line(Pc::LineKind::kFossil, port_, nullptr);
  pc_.set_carrier_loss_wakes(false);
  pc_.remove_device_step(this);
  pc_.dos_set_vector(Pc::kSerialVector, previous_);
  wire_.flush();
}

void FossilDriver::service(Regs& regs) {
  if (regs.dx != port_) {
    if (previous_) previous_(regs);
    return;
  }
  switch (regs.ah()) {
    case fossil::kOpen:
    case fossil::kInitialise:
      initialise(regs);
      break;
    case fossil::kClose:
    case fossil::kDeinitialise:
    case fossil::kDrainOutput:
      drain();
      break;
    case fossil::kTransmit:
      transmit(regs);
      break;
    case fossil::kPurgeOutput:
      wire_.purge_unsent();
      break;
    case fossil::kReceive:
      receive(regs);
      break;
    case fossil::kStatus:
      wire_.flush();  // the door looks at the line: what it sent goes first
      take_in();
      regs.ax = Regs::pair(line_status(), modem_status());
      break;
    case fossil::kSetDtr:
      wire_.flush();
      wire_.set_dtr(regs.al() != 0);
      break;
    case fossil::kPeek:
      wire_.flush();
      regs.ax = take_in() ? in_[in_next_] : fossil::kNothingWaiting;
      break;
    default:
      break;
  }
}

void FossilDriver::initialise(Regs& regs) {
  if (regs.ah() == fossil::kOpen && !settings_.answers_1c00) return;
  regs.ax = fossil::kSignature;
  regs.bx = fossil::kDriverInfo;
  wire_.set_dtr(true);
  wire_.set_rts(true);
}

// The status as the last status call read it: the modem lines may cost a system call, and the
// door sends a byte at a time.
void FossilDriver::transmit(Regs& regs) {
  const std::uint8_t byte = regs.al();
  const bool sent = wire_.send(std::span(&byte, 1)) == 1 || wait_to_send(byte);
  regs.ax = Regs::pair(sent ? line_status() : fossil::kTimedOut, last_modem_status_);
}

// The wire takes nothing more while the line is behind: the driver sleeps until it can take more
// (a line that can take output again wakes the machine's wait) or its patience runs out, when
// the door learns of the timeout and decides whether to ask again. A line that has gone takes
// everything, as a modem without carrier does.
bool FossilDriver::wait_to_send(std::uint8_t byte) {
  const std::uint64_t give_up = pc_.clock().now_ms() + settings_.transmit_patience_ms;
  for (std::uint64_t now = pc_.clock().now_ms(); now < give_up; now = pc_.clock().now_ms()) {
    pc_.wait_for_event(static_cast<unsigned>(give_up - now));
    if (wire_.send(std::span(&byte, 1)) == 1) return true;
  }
  return false;
}

// Waits for a byte; a line that has gone gives 0 at once rather than waiting for ever. A key the
// sysop typed ends the machine's own wait at once, so the driver sleeps briefly instead.
void FossilDriver::receive(Regs& regs) {
  wire_.flush();
  while (!take_in() && !wire_.hung_up()) {
    if (pc_.keyboard().waiting()) {
      pc_.delay_ms(10);
    } else {
      pc_.give_up_time_slice();
    }
  }
  std::uint8_t byte = 0;
  if (in_next_ < in_end_) byte = in_[in_next_++];
  regs.ax = Regs::pair(line_status(), byte);
}

// Waits while the wire passes on what it holds, as long as it keeps taking bytes. A drain that
// gave up is not waited out again (the release after the door's own drain) while nothing moved.
void FossilDriver::drain() {
  wire_.flush();
  if (wire_.unsent() != 0 && wire_.unsent() == unsent_when_given_up_) return;
  unsent_when_given_up_ = SIZE_MAX;
  Clock& clock = pc_.clock();
  const std::uint64_t limit = clock.now_ms() + settings_.drain_limit_ms;
  std::uint64_t stalled_since = clock.now_ms();
  std::size_t left = wire_.unsent();
  while (left != 0 && !wire_.hung_up()) {
    const std::uint64_t now = clock.now_ms();
    if (now >= limit || now - stalled_since >= settings_.drain_stall_ms) {
      unsent_when_given_up_ = left;
      return;
    }
    pc_.wait_for_event(100);
    wire_.flush();
    if (wire_.unsent() < left) stalled_since = clock.now_ms();
    left = wire_.unsent();
  }
}

// True when a byte is in hand. Once the line has gone nothing more will wake the machine for it,
// so the program must sample the carrier on the clock again.
bool FossilDriver::take_in() {
  if (in_next_ < in_end_) return true;
  in_next_ = 0;
  in_end_ = wire_.receive(in_);
  if (in_end_ == 0 && wire_.hung_up()) pc_.set_carrier_loss_wakes(false);
  return in_end_ != 0;
}

std::uint8_t FossilDriver::modem_status() {
  const ModemLines lines = wire_.modem_lines();
  if (wire_.hung_up()) pc_.set_carrier_loss_wakes(false);
  return last_modem_status_ = static_cast<std::uint8_t>(
             fossil::kAlwaysSet | (lines.cts ? fossil::kClearToSend : 0) |
             (lines.dsr ? fossil::kDataSetReady : 0) | (lines.ri ? fossil::kRingIndicator : 0) |
             (lines.dcd ? fossil::kCarrierDetect : 0));
}

std::uint8_t FossilDriver::line_status() const {
  return static_cast<std::uint8_t>(fossil::kTransmitterEmpty |
                                   (in_next_ < in_end_ ? fossil::kDataReady : 0));
}

}  // namespace qpool::pc
