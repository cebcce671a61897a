/*
 * Serves the serial interrupt for one port by switching on AH, and hands calls for other ports to
 * the handler that was there before. Queued bytes wait in `received_` until a receive call takes
 * them, while transmitted ones collect in `sent`. The installed handler holds this object's
 * address, so the object must stay where it is for as long as the vector can be called.
 */
#include "sim/sim_fossil.hpp"

namespace qpool::sim {

namespace fossil = pc::fossil;

SimFossil::SimFossil(pc::Pc& pc, std::uint16_t port) : pc_(pc), port_(port) {
  previous_ = pc_.dos_get_vector(pc::Pc::kSerialVector);
  pc_.dos_set_vector(pc::Pc::kSerialVector, [this](pc::Regs& r) { service(r); });
}

std::string SimFossil::take_sent() {
  // `sent` must not be made shorter than `taken_`, or substr throws.
  std::string fresh = sent.substr(taken_);
  taken_ = sent.size();
  return fresh;
}

void SimFossil::service(pc::Regs& regs) {
  if (regs.dx != port_) {
    if (previous_) previous_(regs);
    return;
  }
  const std::uint8_t status = static_cast<std::uint8_t>(
      fossil::kTransmitterEmpty | (received_.empty() ? 0 : fossil::kDataReady));
  const std::uint8_t modem =
      static_cast<std::uint8_t>(fossil::kAlwaysSet | fossil::kClearToSend | fossil::kDataSetReady |
                                (carrier_ ? fossil::kCarrierDetect : 0));
  switch (regs.ah()) {
    case fossil::kOpen:
    case fossil::kInitialise:
      ++init_requests;
      // The refused call is counted, but AX stays as the caller set it, so no signature comes
      // back.
      if (regs.ah() == fossil::kOpen && only_0400_) return;
      regs.ax = fossil::kSignature;
      regs.bx = fossil::kDriverInfo;
      dtr = true;
      break;
    case fossil::kClose:
    case fossil::kDeinitialise:
      released_with = regs.ax;
      break;
    case fossil::kTransmit:
      sent += static_cast<char>(regs.al());
      regs.ax = pc::Regs::pair(status, modem);
      break;
    // Blocks on an empty queue: the loop ends only if `type` is called while a time slice is given
    // up.
    case fossil::kReceive:
      while (received_.empty()) pc_.give_up_time_slice();
      regs.ax = pc::Regs::pair(status, static_cast<std::uint8_t>(received_.front()));
      received_.pop_front();
      break;
    case fossil::kStatus:
      regs.ax = pc::Regs::pair(status, modem);
      break;
    case fossil::kSetDtr:
      dtr = regs.al() != 0;
      break;
    case fossil::kDrainOutput:
      break;  // output is never held back here
    case fossil::kPeek:
      // The byte stays queued. The cast keeps a high character from filling the upper half of AX:
      // E9h gives 00E9h, not FFE9h.
      regs.ax = received_.empty() ? fossil::kNothingWaiting
                                  : static_cast<std::uint8_t>(received_.front());
      break;
    default:
      break;
  }
}

}  // namespace qpool::sim
