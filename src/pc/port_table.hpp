#pragma once
// The device that decodes each of the PC's 65,536 I/O ports (null for none), looked up at every
// port access. The table comes from calloc, whose large blocks the C library takes from the
// kernel already zeroed and does not write: only the pages that hold a mapped port become
// resident, where a filled table would make all 512 kB of it so at start-up, a seventh of the
// door's memory.
#include <cstddef>
#include <cstdlib>
#include <new>

namespace qpool::pc {

class PortDevice;

class PortTable {
 public:
  static constexpr std::size_t kPorts = 0x10000;
  PortTable() : slots_(static_cast<PortDevice**>(std::calloc(kPorts, sizeof(PortDevice*)))) {
    if (slots_ == nullptr) throw std::bad_alloc();
  }
  ~PortTable() { std::free(slots_); }
  PortTable(const PortTable&) = delete;
  PortTable& operator=(const PortTable&) = delete;

  PortDevice*& operator[](std::size_t port) { return slots_[port]; }
  PortDevice* operator[](std::size_t port) const { return slots_[port]; }

 private:
  PortDevice** slots_;
};

}  // namespace qpool::pc
