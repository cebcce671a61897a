#pragma once
// The host machine that main() runs the door on: the real clock and the sysop's terminal (the
// one the door was started from, when it is not the caller's line), or headless without one.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "host/buffered_wire.hpp"
#include "host/device_wire.hpp"
#include "host/host_clock.hpp"
#include "host/host_programs.hpp"
#include "host/line_wire.hpp"
#include "pc/fossil_driver.hpp"
#include "pc/pc.hpp"
#include "pc/sysop_console.hpp"
#include "pc/uart16550.hpp"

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
  // Puts the FOSSIL driver for `port` on the machine: port 0 is standard input and output, ports
  // 1-3 the devices of COM2-COM4. A line that cannot be opened leaves no driver there (the door
  // then finds none) and the reason on standard error.
  void attach_fossil(std::uint16_t port);
  // Puts a UART at each standard COM port, its far side the device of that COM number, and one
  // at `extra` when the port option names another address or IRQ (a base with no device mapped
  // to it is a line without carrier). A device is opened only when the door programs its port.
  void attach_uarts(std::optional<pc::ComPort> extra);
  // Shows the last frame (the closing message of the call) and gives the terminals back.
  void finish();
  // Acts on the signals that came and on a sysop's terminal that hung up; run at every service.
  void check_host_events();

 private:
  // How long the F8 of a SIGTERM may wait unread in the keyboard buffer.
  static constexpr std::uint64_t kSysopExitPatienceMs = 2000;

  void ctrl_break();
  void note_shutdown();
  bool sysop_exit_unread();

  HostClock clock_;
  std::unique_ptr<pc::SysopConsole> console_;
  // The UARTs and their wires outlive the PC that reaches them.
  std::vector<std::unique_ptr<DeviceWire>> uart_wires_;
  std::vector<std::unique_ptr<pc::Uart16550>> uarts_;
  std::unique_ptr<HostPrograms> programs_;  // made once the signal watch is in place
  pc::Pc pc_;
  std::unique_ptr<RawTerminal> raw_input_;
  std::unique_ptr<RawTerminal> raw_output_;
  std::unique_ptr<BufferedWire> fossil_wire_;
  std::unique_ptr<pc::FossilDriver> fossil_;
  bool console_hang_up_seen_ = false;
  // Since SIGTERM came, while its F8 waits for room in the keyboard buffer or for the door.
  std::optional<std::uint64_t> sysop_exit_since_ms_;
  bool sysop_exit_pushed_ = false;
};

// The machine for this run. `fossil_port` is the FOSSIL port the door's port option names, if it
// names one; port 0 makes standard input and output the caller's line. `uart` is the UART the
// option names, if it names one.
std::unique_ptr<HostMachine> make_host_machine(std::optional<std::uint16_t> fossil_port,
                                               std::optional<pc::ComPort> uart = std::nullopt);

}  // namespace qpool::host
