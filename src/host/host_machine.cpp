#include "host/host_machine.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <exception>

#include "host/headless_console.hpp"
#include "host/line_map.hpp"
#include "host/signals.hpp"
#include "host/terminal_console.hpp"
#include "pc/bios_keys.hpp"

namespace qpool::host {

namespace {

// True when `fd` is the terminal that `tty_fd` (opened on /dev/tty) stands for. The inode of
// /dev/tty is /dev/tty itself; the kernel tells the device behind it.
bool same_terminal(int fd, int tty_fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  unsigned int number = 0;
  if (ioctl(tty_fd, TIOCGDEV, &number) != 0) return tcgetsid(fd) == getsid(0);
  const dev_t device = makedev((number >> 8) & 0xFFF, (number & 0xFF) | ((number >> 12) & 0xFFF00));
  return st.st_rdev == device;
}

// The sysop's terminal, open, or -1 when there is none we may draw on. The door's controlling
// terminal is the sysop's unless it carries the caller: a BBS that hands the caller over on
// standard input and output (the FOSSIL option) may have made that same terminal the door's
// controlling one, and drawing the local screen there would show it to the caller and take the
// caller's keys. Without that option standard input and output are not the caller's line, so
// the terminal is the sysop's whatever they are.
int open_sysop_terminal(bool stdio_line) {
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  const bool callers_line =
      stdio_line && (same_terminal(STDIN_FILENO, fd) || same_terminal(STDOUT_FILENO, fd));
  if (callers_line) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Without a sysop's terminal nothing but the line, a signal or a tick that matters has to wake
// the door: an idle door then sleeps for minutes at a time.
std::unique_ptr<pc::SysopConsole> make_headless(HostClock& clock) {
  clock.set_longest_wait_ms(UINT64_MAX);
  return std::make_unique<HeadlessConsole>();
}

std::unique_ptr<pc::SysopConsole> make_console(HostClock& clock, bool stdio_line) {
  const int fd = open_sysop_terminal(stdio_line);
  if (fd < 0) return make_headless(clock);
  try {
    return std::make_unique<TerminalConsole>(clock, fd);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "qpool: %s; going on without the local screen\n", error.what());
    return make_headless(clock);
  }
}

// True when both descriptors are the same open file (a terminal given as both standard input and
// output), whose settings are then changed once.
bool same_file(int a, int b) {
  struct stat sa {};
  struct stat sb {};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino && sa.st_rdev == sb.st_rdev;
}

}  // namespace

// The signals that end a call are installed after the console's own handlers, which give the
// terminal back on the signals that still end the process.
HostMachine::HostMachine(const ConsoleMaker& make_console)
    : console_(make_console(clock_)), pc_(clock_, *console_) {
  SignalWatch::install();
  clock_.add_input(SignalWatch::wake_fd(), [] { SignalWatch::clear_wake(); });
  programs_ = std::make_unique<HostPrograms>(clock_, dynamic_cast<TerminalConsole*>(console_.get()),
                                             SignalWatch::wake_fd());
  pc_.set_program_host(*programs_);
  pc_.add_device_step([this] { check_host_events(); });
}

// A remote caller who is gone drops the line's carrier, and the door's carrier watch ends the
// call as a lost carrier. Without a remote line the sysop's terminal is the only line: its
// hang-up, like SIGHUP, ends the call as Ctrl-Break does. SIGINT ends it as Ctrl-Break does.
// SIGTERM (a BBS shutting down) is the sysop's F8 (note_shutdown). While a program the sysop
// started has the terminal, all of this waits until it ends.
void HostMachine::check_host_events() {
  if (programs_->running()) return;
  const CallSignal signal = SignalWatch::take();
  if (signal == CallSignal::SHUTDOWN) note_shutdown();
  if (sysop_exit_unread()) ctrl_break();
  const bool console_gone = console_->hung_up() && !console_hang_up_seen_;
  if (console_gone) console_hang_up_seen_ = true;
  const bool breaks = signal == CallSignal::HANG_UP || signal == CallSignal::BREAK;
  if (!breaks && !console_gone) return;
  bool remote = false;
  if (fossil_) remote = true;
  for (const auto& wire : uart_wires_) remote = remote || wire->opened();
  if (signal == CallSignal::HANG_UP && remote) {
    if (fossil_) fossil_->line().hang_up();
    for (const auto& wire : uart_wires_) wire->hang_up();
    return;
  }
  if (!breaks && remote) return;  // the sysop's screen went; the call goes on
  ctrl_break();
}

void HostMachine::ctrl_break() { pc_.ctrl_break(); }

// SIGTERM: F8 goes into the PC's keyboard buffer, which the door reads whether the node has a
// sysop's terminal or not, so that the call ends at the door's next key poll with the sysop's
// closing message. A second SIGTERM while the first F8 waits adds nothing.
void HostMachine::note_shutdown() {
  if (sysop_exit_since_ms_) return;
  sysop_exit_since_ms_ = clock_.now_ms();
  sysop_exit_pushed_ = false;
  clock_.wake_at(*sysop_exit_since_ms_ + kSysopExitPatienceMs);  // a door asleep looks then
}

// Puts the F8 in the buffer once it has room (a buffer full of the sysop's keys takes it when the
// door has read one of them); true once it has waited unread past its patience, so that a door
// that reads no key for a while (a pause, a long save, a send to a caller who has stopped
// reading) does not run on after the BBS asked it to end: the call is then broken off by a
// Ctrl-Break, which takes the F8 still waiting, so the caller reads the sysop's closing message.
bool HostMachine::sysop_exit_unread() {
  if (!sysop_exit_since_ms_) return false;
  pc::Keyboard& keyboard = pc_.keyboard();
  if (!sysop_exit_pushed_ && keyboard.has_room()) {
    keyboard.push(pc::bios_keys::kF8);
    sysop_exit_pushed_ = true;
  }
  if (sysop_exit_pushed_ && !keyboard.waiting()) {
    sysop_exit_since_ms_.reset();  // the door has read it
    return false;
  }
  if (clock_.now_ms() - *sysop_exit_since_ms_ < kSysopExitPatienceMs) return false;
  sysop_exit_since_ms_.reset();
  return true;
}

HostMachine::~HostMachine() { finish(); }

void HostMachine::attach_fossil(std::uint16_t port) {
  std::unique_ptr<LineWire> line;
  if (port == 0) {
    raw_input_ = std::make_unique<RawTerminal>(STDIN_FILENO);
    if (!same_file(STDIN_FILENO, STDOUT_FILENO)) {
      raw_output_ = std::make_unique<RawTerminal>(STDOUT_FILENO);
    }
    line = std::make_unique<StreamWire>(STDIN_FILENO, STDOUT_FILENO, false);
  } else if (const auto device = device_for_fossil_port(port, process_environment())) {
    line = open_callers_line(*device);
  } else {
    std::fprintf(stderr, "qpool: no line is mapped to FOSSIL port %u\n", port);
  }
  if (line) fossil_ = std::make_unique<HostFossil>(pc_, clock_, std::move(line), port);
}

void HostMachine::attach_uarts(std::optional<pc::ComPort> extra) {
  std::vector<pc::ComPort> ports(pc::kStandardComPorts.begin(), pc::kStandardComPorts.end());
  if (extra) {
    std::erase_if(ports, [&](const pc::ComPort& p) { return p.base == extra->base; });
    ports.push_back(*extra);
  }
  for (const pc::ComPort& port : ports) {
    char reason[64];
    std::snprintf(reason, sizeof reason, "no line is mapped to the serial port at %Xh", port.base);
    uart_wires_.push_back(std::make_unique<DeviceWire>(
        clock_, device_for_base(port.base, process_environment()), reason));
    uarts_.push_back(std::make_unique<pc::Uart16550>(*uart_wires_.back()));
    pc::attach_uart(pc_, *uarts_.back(), port.base, port.irq);
  }
}

void HostMachine::finish() {
  SignalWatch::remove();
  pc_.render();
  if (fossil_) fossil_->flush();
  for (const auto& wire : uart_wires_) wire->flush();
  raw_output_.reset();
  raw_input_.reset();
  console_->restore();
}

std::unique_ptr<HostMachine> make_host_machine(std::optional<std::uint16_t> fossil_port,
                                               std::optional<pc::ComPort> uart) {
  const bool stdio_line = fossil_port == 0;
  auto machine = std::make_unique<HostMachine>(
      [stdio_line](HostClock& clock) { return make_console(clock, stdio_line); });
  if (fossil_port) {
    machine->attach_fossil(*fossil_port);
  } else {
    machine->attach_uarts(uart);
  }
  return machine;
}

}  // namespace qpool::host
