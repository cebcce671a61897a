#pragma once
// A device on the PC's I/O port bus. The program reaches a register with every port access, so a
// device is one virtual call away from the bus: no adapter stands between them.
#include <cstdint>

namespace qpool::pc {

class PortDevice {
 public:
  virtual ~PortDevice() = default;
  virtual std::uint8_t read_port(std::uint16_t port) = 0;
  virtual void write_port(std::uint16_t port, std::uint8_t value) = 0;
};

}  // namespace qpool::pc
