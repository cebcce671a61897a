/*
 * Joins a clock, a console and a Pc into one machine and restores the console at its end.
 */
#include "door/platform/host_machine.hpp"

#include "door/platform/headless_console.hpp"

namespace qpool::pc {

// pc_ is declared last, so the clock and console handed to it already exist.
HostMachine::HostMachine(std::unique_ptr<SysopConsole> console)
    : console_(std::move(console)), pc_(clock_, *console_) {}

HostMachine::~HostMachine() { console_->restore(); }

std::unique_ptr<HostMachine> make_host_machine() {
  return std::make_unique<HostMachine>(std::make_unique<HeadlessConsole>());
}

}  // namespace qpool::pc
