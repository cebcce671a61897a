#pragma once
// The host machine that main() runs the door on: the real clock and the sysop's terminal (the
// one the door was started from, when it is not the caller's line), or headless without one.
#include <functional>
#include <memory>

#include "host/host_clock.hpp"
#include "pc/pc.hpp"
#include "pc/sysop_console.hpp"

namespace qpool::host {

class HostMachine {
 public:
  // The console is made once the clock exists, since a terminal waits for keys on it.
  using ConsoleMaker = std::function<std::unique_ptr<pc::SysopConsole>(HostClock&)>;

  explicit HostMachine(const ConsoleMaker& make_console);
  ~HostMachine();
  HostMachine(const HostMachine&) = delete;
  HostMachine& operator=(const HostMachine&) = delete;

  pc::Pc& pc() { return pc_; }
  HostClock& clock() { return clock_; }
  pc::SysopConsole& console() { return *console_; }
  // Shows the last frame (the closing message of the call) and gives the terminal back.
  void finish();

 private:
  HostClock clock_;
  std::unique_ptr<pc::SysopConsole> console_;
  pc::Pc pc_;
};

// The machine for this run. `fossil_line` says whether the door's port option puts the caller's
// line on the FOSSIL path, whose port is the door's standard input and output.
std::unique_ptr<HostMachine> make_host_machine(bool fossil_line);

}  // namespace qpool::host
