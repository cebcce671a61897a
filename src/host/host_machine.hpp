#pragma once
// The host machine that main() runs the door on: the real clock, the caller's line as the line
// rule decides it once the door has read its drop file, and the sysop's terminal (the one the door
// was started from, when it has one and it does not carry the caller), or headless without one.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "host/buffered_wire.hpp"
#include "host/caller_line.hpp"
#include "host/console_switch.hpp"
#include "host/host_clock.hpp"
#include "host/host_programs.hpp"
#include "host/watch_server.hpp"
#include "pc/fossil_driver.hpp"
#include "pc/line_host.hpp"
#include "pc/pc.hpp"
#include "pc/uart16550.hpp"

namespace qpool::host {

// What the command line and the start of the process tell the host.
struct HostOptions {
  std::optional<std::uint16_t> connect_port;  // --connect
  bool stdio = false;                         // --stdio
  bool local_screen = false;       // --local-screen: the sysop's screen even on a socket line
  CallerStreamSettings stream;     // --telnet, --utf8, --home-after-clear
  bool verbose = false;            // --verbose: one line on standard error for the line taken
  std::vector<int> open_at_start;  // the descriptors above 2 open when the process started
};

class HostMachine : public pc::LineHost {
 public:
  explicit HostMachine(HostOptions options);
  ~HostMachine() override;
  HostMachine(const HostMachine&) = delete;
  HostMachine& operator=(const HostMachine&) = delete;

  pc::Pc& pc() { return pc_; }
  HostClock& clock() { return clock_; }
  // Decides the caller's line, opens it, puts the FOSSIL driver or the UART on it and chooses the
  // sysop's console.
  pc::LineChoice choose_line(const pc::LineRequest& request) override;
  // Shows the last frame (the closing message of the call) and gives the terminals back.
  void finish();
  // Acts on the signals that came and on a sysop's terminal that hung up; run at every service.
  void check_host_events();

 private:
  // How long the F8 of a SIGTERM may wait unread in the keyboard buffer.
  static constexpr std::uint64_t kSysopExitPatienceMs = 2000;
  // Sooner when the caller's line has taken nothing for this long: the door is waiting on it.
  static constexpr std::uint64_t kStalledLinePatienceMs = 500;

  LineFacts facts_for(const pc::LineRequest& request) const;
  void attach(const LineDecision& decision);
  void attach_fossil(std::uint16_t port);
  void attach_uart(pc::ComPort port);
  void choose_console(const pc::LineRequest& request);
  void start_watch(const pc::LineRequest& request);
  void ctrl_break();
  void note_shutdown();
  bool sysop_exit_unread();
  bool line_stalled() const;
  void hang_up_line();

  HostOptions options_;
  HostClock clock_;
  std::unique_ptr<WatchServer> watch_;  // a headless node's screen, for the sysop's watchers
  ConsoleSwitch console_;
  std::unique_ptr<HostPrograms> programs_;  // made once the signal watch is in place
  pc::Pc pc_;
  // The caller's line and what drives it: a FOSSIL driver or a UART on the buffered wire, or a
  // UART on no wire at all for a port whose line could not be opened.
  std::optional<CallerLine> line_;
  std::unique_ptr<BufferedWire> wire_;
  std::unique_ptr<pc::NullWire> no_wire_;
  std::unique_ptr<pc::Uart16550> uart_;
  std::unique_ptr<pc::FossilDriver> fossil_;
  bool console_hang_up_seen_ = false;
  // Since SIGTERM came, while its F8 waits for room in the keyboard buffer or for the door.
  std::optional<std::uint64_t> sysop_exit_since_ms_;
  bool sysop_exit_pushed_ = false;
};

std::unique_ptr<HostMachine> make_host_machine(HostOptions options);

}  // namespace qpool::host
