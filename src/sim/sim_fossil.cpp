#include "sim/sim_fossil.hpp"

namespace qpool::sim {

namespace fossil = pc::fossil;

SimFossil::SimFossil(pc::Pc& pc, std::uint16_t port)
    : line(pc.clock()), pc_(pc), port_(port), driver_(pc, line, port) {
  line.keep_pieces = false;
  line.modem = true;  // as a PC's serial port would have
  line.rts = true;    // the BBS left the port open with RTS up for the door
  driver_vector_ = pc_.dos_get_vector(pc::Pc::kSerialVector);
  pc_.dos_set_vector(pc::Pc::kSerialVector, [this](pc::Regs& r) {
    count(r);
    driver_vector_(r);
  });
}

SimFossil::~SimFossil() { pc_.dos_set_vector(pc::Pc::kSerialVector, driver_vector_); }

void SimFossil::count(const pc::Regs& regs) {
  if (regs.dx != port_) return;
  const std::uint8_t function = regs.ah();
  if (function == fossil::kOpen || function == fossil::kInitialise) ++init_requests;
  if (function == fossil::kClose || function == fossil::kDeinitialise) released_with = regs.ax;
}

}  // namespace qpool::sim
