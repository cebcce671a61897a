#include "host/host_fossil.hpp"

#include <poll.h>

#include <algorithm>

namespace qpool::host {

namespace fossil = pc::fossil;

namespace {

// Received bytes held here; beyond this they wait in the kernel's buffer, so a flood from the
// caller never grows the door's memory.
constexpr std::size_t kReceiveRoom = 4096;
// Output is sent when this much is buffered, even before the door next waits.
constexpr std::size_t kSendAt = 16384;
// How long the flush of function 08h waits for a line that takes nothing before giving up.
constexpr int kFlushPatienceMs = 10'000;

}  // namespace

HostFossil::HostFossil(pc::Pc& pc, HostClock& clock, std::unique_ptr<LineWire> line,
                       std::uint16_t port)
    : pc_(pc), clock_(clock), line_(std::move(line)), port_(port) {
  previous_ = pc_.dos_get_vector(pc::Pc::kSerialVector);
  pc_.dos_set_vector(pc::Pc::kSerialVector, [this](pc::Regs& r) { service(r); });
  clock_.add_input(line_->wait_fd(), [this] { take_in(); });
  clock_.add_before_wait(this, [this] { flush(); });
  // A socket or a pipe wakes the machine when it hangs up: its carrier need not be sampled on
  // the clock until then.
  pc_.set_carrier_loss_wakes(line_->hang_up_wakes());
  pc_.connect_line(pc::Pc::LineKind::kFossil, port_, line_.get());
  modem_status();
}

HostFossil::~HostFossil() {
  pc_.connect_line(pc::Pc::LineKind::kFossil, port_, nullptr);
  pc_.set_carrier_loss_wakes(false);
  clock_.remove_before_wait(this);
  clock_.remove_input(line_->wait_fd());
  pc_.dos_set_vector(pc::Pc::kSerialVector, previous_);
  flush();
  watch_output(false);
}

// Takes in what has arrived while there is room; a full buffer or a line that hung up stops
// watching the line, so that a wait is never woken by bytes it will not take.
void HostFossil::take_in() {
  while (received_.size() < kReceiveRoom && !line_->hung_up()) {
    std::uint8_t room[1024];
    const std::size_t want = std::min(sizeof room, kReceiveRoom - received_.size());
    const std::size_t n = line_->receive(std::span(room, want));
    if (n == 0) break;
    received_.insert(received_.end(), room, room + n);
  }
  if (received_.size() >= kReceiveRoom || line_->hung_up()) clock_.remove_input(line_->wait_fd());
  // Gone: nothing more will wake a wait, so the door samples the carrier on the clock again.
  if (line_->hung_up()) pc_.set_carrier_loss_wakes(false);
}

void HostFossil::flush() {
  std::size_t sent = 0;
  while (sent < pending_.size()) {
    const std::size_t n = line_->send(std::span(pending_).subspan(sent));
    if (n == 0) break;
    sent += n;
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(sent));
  watch_output(!pending_.empty() && !line_->hung_up());
}

// While the line holds back what it could not take, a wait wakes as soon as it can take more.
void HostFossil::watch_output(bool on) {
  clock_.watch_output(line_->send_fd(), on, [this] { flush(); });
}

// Sends until no more than `left` bytes wait, waiting for the line to take them; a line that hangs
// up drops what is left, and the wait ends at `give_up_ms` on the machine's clock.
void HostFossil::send_until(std::size_t left, std::uint64_t give_up_ms) {
  flush();
  while (pending_.size() > left && !line_->hung_up() && clock_.now_ms() < give_up_ms) {
    pollfd p{line_->send_fd(), POLLOUT, 0};
    ::poll(&p, 1, 100);
    flush();
  }
  if (line_->hung_up()) pending_.clear();
}

// Everything goes; what a line that takes nothing for a long while leaves is dropped.
void HostFossil::send_all() {
  send_until(0, clock_.now_ms() + kFlushPatienceMs);
  pending_.clear();
}

void HostFossil::transmit(std::uint8_t byte) {
  pending_.push_back(byte);
  // Waiting for buffer room: the door stops until the line takes some.
  if (pending_.size() >= kSendAt) send_until(kSendAt - 1, UINT64_MAX);
}

std::uint8_t HostFossil::modem_status() {
  const pc::ModemLines lines = line_->modem_lines();
  return last_modem_status_ = static_cast<std::uint8_t>(
             fossil::kAlwaysSet | (lines.cts ? fossil::kClearToSend : 0) |
             (lines.dsr ? fossil::kDataSetReady : 0) | (lines.ri ? fossil::kRingIndicator : 0) |
             (lines.dcd ? fossil::kCarrierDetect : 0));
}

std::uint8_t HostFossil::line_status() const {
  return static_cast<std::uint8_t>(fossil::kTransmitterEmpty |
                                   (received_.empty() ? 0 : fossil::kDataReady));
}

void HostFossil::service(pc::Regs& regs) {
  if (regs.dx != port_) {
    if (previous_) previous_(regs);
    return;
  }
  switch (regs.ah()) {
    case fossil::kOpen:
    case fossil::kInitialise:
      regs.ax = fossil::kSignature;
      regs.bx = fossil::kDriverInfo;
      line_->set_dtr(true);
      break;
    case fossil::kClose:
    case fossil::kDeinitialise:
      send_all();
      break;
    case fossil::kTransmit:
      transmit(regs.al());
      // The status as the last status call read it: the modem lines may cost a system call, and
      // the door sends a byte at a time.
      regs.ax = pc::Regs::pair(line_status(), last_modem_status_);
      break;
    case fossil::kReceive: {
      flush();
      take_in();
      while (received_.empty() && !line_->hung_up()) {
        // A key the sysop typed ends the machine's own wait at once; sleep briefly instead.
        if (pc_.keyboard().waiting()) {
          pc_.delay_ms(10);
        } else {
          pc_.give_up_time_slice();
        }
        take_in();
      }
      std::uint8_t byte = 0;
      if (!received_.empty()) {
        byte = received_.front();
        received_.pop_front();
        if (received_.size() == kReceiveRoom - 1) {
          clock_.add_input(line_->wait_fd(), [this] { take_in(); });
        }
      }
      regs.ax = pc::Regs::pair(line_status(), byte);
      break;
    }
    case fossil::kStatus:
      flush();
      take_in();
      regs.ax = pc::Regs::pair(line_status(), modem_status());
      break;
    case fossil::kSetDtr:
      flush();
      line_->set_dtr(regs.al() != 0);
      break;
    case fossil::kDrainOutput:
      send_all();
      break;
    case fossil::kPeek:
      flush();
      take_in();
      regs.ax = received_.empty() ? fossil::kNothingWaiting : received_.front();
      break;
    default:
      break;
  }
}

}  // namespace qpool::host
