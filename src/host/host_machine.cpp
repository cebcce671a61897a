#include "host/host_machine.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>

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

// The sysop's terminal, open, or -1 when there is none we may draw on: the door's controlling
// terminal is the sysop's unless it carries the caller (a BBS that hands the caller over on a pty
// of its own makes that pty the door's controlling terminal, and drawing the local screen there
// would show it to the caller and take the caller's keys).
int open_sysop_terminal(const std::vector<int>& line_fds) {
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  if (std::any_of(line_fds.begin(), line_fds.end(),
                  [fd](int line) { return same_terminal(line, fd); })) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Without a sysop's terminal nothing but the line, a signal or a tick that matters has to wake
// the door: an idle door then sleeps for minutes at a time.
std::unique_ptr<pc::SysopConsole> make_headless(HostClock& clock) {
  clock.loop().set_longest_wait_ms(UINT64_MAX);
  return std::make_unique<HeadlessConsole>();
}

}  // namespace

HostMachine::HostMachine(HostOptions options)
    : options_(std::move(options)), pc_(clock_, console_) {
  SignalWatch::install();
  clock_.loop().add_input(SignalWatch::wake_fd(), [] { SignalWatch::clear_wake(); });
  programs_ = std::make_unique<HostPrograms>(clock_, nullptr, SignalWatch::wake_fd());
  pc_.set_program_host(*programs_);
  pc_.set_line_host(*this);
  pc_.add_device_step([this] { check_host_events(); });
}

HostMachine::~HostMachine() { finish(); }

LineFacts HostMachine::facts_for(const pc::LineRequest& request) const {
  LineFacts facts;
  facts.connect_port = options_.connect_port;
  facts.stdio = options_.stdio;
  if (request.names_handle) facts.handle = handle_kind(request.comm_handle, options_.open_at_start);
  facts.leads_session_on_stdio = leads_session_on_stdio();
  facts.env = process_environment();
  return facts;
}

pc::LineChoice HostMachine::choose_line(const pc::LineRequest& request) {
  const LineDecision decision = decide_line(request, facts_for(request));
  if (options_.verbose)
    std::fprintf(stderr, "qpool: the caller's line: %s\n", decision.why.c_str());
  attach(decision);
  choose_console(request);
  return decision.choice;
}

// The driver the door looks for goes on the line: a FOSSIL driver on its port, or a UART at its
// address. A UART whose line could not be opened stands on no wire: it has no carrier, so the
// call ends at once; a FOSSIL port without a line has no driver, which the door reports.
void HostMachine::attach(const LineDecision& decision) {
  using Path = pc::LineChoice::Path;
  const pc::LineChoice& choice = decision.choice;
  if (choice.path == Path::LOCAL || choice.path == Path::BAD_OPTION) return;
  line_ = open_caller_line(decision, options_.connect_port);
  if (line_)
    wire_ = std::make_unique<BufferedWire>(clock_, std::move(line_->wire), options_.stream);
  if (choice.path == Path::FOSSIL) {
    if (wire_) attach_fossil(choice.fossil_port);
  } else if (choice.path == Path::UART || decision.source != LineDecision::Source::NONE) {
    attach_uart(choice.uart);  // a COM number that names no port has no UART, as on a PC
  }
}

void HostMachine::attach_fossil(std::uint16_t port) {
  fossil_ = std::make_unique<pc::FossilDriver>(pc_, *wire_, port);
}

void HostMachine::attach_uart(pc::ComPort port) {
  pc::Wire* wire = wire_.get();
  if (!wire) {
    no_wire_ = std::make_unique<pc::NullWire>();
    wire = no_wire_.get();
  }
  uart_ = std::make_unique<pc::Uart16550>(*wire);
  pc::attach_uart(pc_, *uart_, port.base, port.irq);
}

// The sysop's terminal, unless it carries the caller; a socket line runs headless unless the
// sysop asks for the screen (a BBS in socket mode may hand the door a terminal nobody reads).
void HostMachine::choose_console(const pc::LineRequest& request) {
  const bool socket_line = line_ && line_->socket;
  const int fd = socket_line && !options_.local_screen
                     ? -1
                     : open_sysop_terminal(line_ ? line_->fds : std::vector<int>{});
  std::unique_ptr<pc::SysopConsole> console;
  if (fd >= 0) {
    try {
      auto terminal = std::make_unique<TerminalConsole>(clock_, fd);
      programs_->set_terminal(terminal.get());
      console = std::move(terminal);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "qpool: %s; going on without the local screen\n", error.what());
    }
  }
  if (!console) {
    console = make_headless(clock_);
    start_watch(request);
  }
  console_.choose(std::move(console));
}

// A headless node publishes its screen for the sysop's `qpoolctl watch`; a node whose socket
// cannot be made goes on unwatched, and says so once.
void HostMachine::start_watch(const pc::LineRequest& request) {
  std::error_code error_code;
  const std::filesystem::path pool = std::filesystem::canonical(".", error_code);
  std::string error = error_code ? "the pool's folder has no path: " + error_code.message() : "";
  if (error.empty()) {
    const watch::Hello hello{node_id_of(request.node_text, ::getpid()), request.caller_name};
    watch_ = WatchServer::start(clock_, WatchPlace(pool, ::geteuid()), hello, error);
  }
  if (!watch_) {
    std::fprintf(stderr, "qpool: this call cannot be watched: %s\n", error.c_str());
    return;
  }
  console_.add_output(*watch_);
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
  const bool console_gone = console_.hung_up() && !console_hang_up_seen_;
  if (console_gone) console_hang_up_seen_ = true;
  const bool breaks = signal == CallSignal::HANG_UP || signal == CallSignal::BREAK;
  if (!breaks && !console_gone) return;
  const bool remote = wire_ != nullptr;
  if (signal == CallSignal::HANG_UP && remote) {
    hang_up_line();
    return;
  }
  if (!breaks && remote) return;  // the sysop's screen went; the call goes on
  ctrl_break();
}

void HostMachine::hang_up_line() {
  if (wire_) wire_->hang_up();
}

void HostMachine::ctrl_break() { pc_.ctrl_break(); }

// SIGTERM: F8 goes into the PC's keyboard buffer, which the door reads whether the node has a
// sysop's terminal or not, so that the call ends at the door's next key poll with the sysop's
// closing message. A second SIGTERM while the first F8 waits adds nothing.
void HostMachine::note_shutdown() {
  if (sysop_exit_since_ms_) return;
  sysop_exit_since_ms_ = clock_.now_ms();
  sysop_exit_pushed_ = false;
  clock_.loop().wake_at(*sysop_exit_since_ms_ + kSysopExitPatienceMs);  // a door asleep looks then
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
  const std::uint64_t waited = clock_.now_ms() - *sysop_exit_since_ms_;
  if (waited < kSysopExitPatienceMs && !(waited >= kStalledLinePatienceMs && line_stalled())) {
    return false;
  }
  sysop_exit_since_ms_.reset();
  return true;
}

// The caller's line holds output it has not taken for a while: a door waiting on it reads no key.
bool HostMachine::line_stalled() const {
  return wire_ && wire_->held() != 0 &&
         clock_.last_ms() - wire_->last_moved_ms() >= kStalledLinePatienceMs;
}

// The call's signals stay noted to the end of the process: one that comes while the door finishes
// or returns (a BBS's SIGTERM after the farewell) ends nothing more, and the exit code stays the
// call's.
void HostMachine::finish() {
  pc_.render();
  if (wire_) wire_->flush();
  if (line_) line_->raw.clear();
  console_.restore();
  if (watch_) console_.remove_output(*watch_);
  watch_.reset();
}

std::unique_ptr<HostMachine> make_host_machine(HostOptions options) {
  return std::make_unique<HostMachine>(std::move(options));
}

}  // namespace qpool::host
