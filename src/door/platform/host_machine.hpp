#pragma once
// The host machine that main() runs the door on: the real clock and the sysop's terminal (the
// one the door was started from, when it is not the caller's line), or headless without one.
#include <memory>

#include "door/platform/host_clock.hpp"
#include "door/platform/pc.hpp"
#include "door/platform/sysop_console.hpp"

namespace qpool::pc {

class HostMachine {
 public:
  explicit HostMachine(std::unique_ptr<SysopConsole> console);
  ~HostMachine();
  Pc& pc() { return pc_; }
  HostClock& clock() { return clock_; }
  SysopConsole& console() { return *console_; }

 private:
  HostClock clock_;
  std::unique_ptr<SysopConsole> console_;
  Pc pc_;
};

std::unique_ptr<HostMachine> make_host_machine();

}  // namespace qpool::pc
