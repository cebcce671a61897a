#include "sim/sim_fossil.hpp"

namespace qpool::sim {

namespace {
constexpr std::uint16_t kSignature = 0x1954;
constexpr std::uint8_t kLineStatusThrEmpty = 0x60;
constexpr std::uint8_t kDataReady = 0x01;
}  // namespace

SimFossil::SimFossil(pc::Pc& pc, std::uint16_t port) : pc_(pc), port_(port) {
  previous_ = pc_.dos_get_vector(pc::Pc::kSerialVector);
  pc_.dos_set_vector(pc::Pc::kSerialVector, [this](pc::Regs& r) { service(r); });
}

std::string SimFossil::take_sent() {
  std::string fresh = sent.substr(taken_);
  taken_ = sent.size();
  return fresh;
}

void SimFossil::service(pc::Regs& regs) {
  if (regs.dx != port_) {
    if (previous_) previous_(regs);
    return;
  }
  const std::uint8_t status =
      static_cast<std::uint8_t>(kLineStatusThrEmpty | (received_.empty() ? 0 : kDataReady));
  const std::uint8_t modem = static_cast<std::uint8_t>(0x08 | 0x10 | 0x20 | (carrier_ ? 0x80 : 0));
  switch (regs.ah()) {
    case 0x1C:
    case 0x04:
      ++init_requests;
      if (regs.ah() == 0x1C && only_0400_) return;
      regs.ax = kSignature;
      regs.bx = 0x051B;
      dtr = true;
      break;
    case 0x1D:
    case 0x05:
      released_with = regs.ax;
      break;
    case 0x01:
      sent += static_cast<char>(regs.al());
      regs.ax = pc::Regs::pair(status, modem);
      break;
    case 0x02:
      while (received_.empty()) pc_.give_up_time_slice();
      regs.ax = pc::Regs::pair(status, static_cast<std::uint8_t>(received_.front()));
      received_.pop_front();
      break;
    case 0x03:
      regs.ax = pc::Regs::pair(status, modem);
      break;
    case 0x06:
      dtr = regs.al() != 0;
      break;
    case 0x08:
      break;  // output is never held back here
    case 0x0C:
      regs.ax = received_.empty() ? 0xFFFF : static_cast<std::uint8_t>(received_.front());
      break;
    default:
      break;
  }
}

}  // namespace qpool::sim
