#pragma once
// A device on the PC's I/O port bus. The program reaches a register with every port access, so a
// device is one virtual call away from the bus: no adapter stands between them.
#include <cstdint>

namespace qpool::pc {

class PortDevice {
 public:
  virtual ~PortDevice() = default;
  // A port that the device decodes but does not drive reads 0FFh and ignores what is written.
  virtual std::uint8_t read_port(std::uint16_t) { return 0xFF; }
  virtual void write_port(std::uint16_t, std::uint8_t) {}
};

}  // namespace qpool::pc
