#include "host/terminal_console.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "pc/bios_keys.hpp"
#include "pc/keyboard.hpp"

namespace qpool::host {

namespace {

// What the signal handler needs, kept where it can reach it without taking a lock or allocating:
// the terminal, the modes it had when we took it, the strings that end full-screen mode, and
// whether bytes of a frame still wait (the terminal may then be in the middle of a sequence).
struct SavedTerminal {
  int fd = -1;
  termios mode{};
  std::array<char, 256> exit_strings{};
  std::size_t exit_length = 0;
  volatile sig_atomic_t behind = 0;
};

SavedTerminal g_saved;
volatile sig_atomic_t g_armed = 0;

constexpr std::array<int, 8> kSignals = {SIGTERM, SIGHUP,  SIGINT, SIGQUIT,
                                         SIGSEGV, SIGABRT, SIGBUS, SIGFPE};
std::array<struct sigaction, kSignals.size()> g_previous{};
std::array<bool, kSignals.size()> g_installed{};

// Puts the terminal back; only async-signal-safe calls, and only once. The writes do not block
// (a terminal nobody reads gets none of it, but its modes still come back); a sequence that a
// frame left half sent is ended first (CAN), so the exit strings are read as they are meant.
void put_back_terminal() {
  if (!g_armed) return;
  g_armed = 0;
  if (g_saved.behind) {
    [[maybe_unused]] const ssize_t c = ::write(g_saved.fd, "\x18", 1);
  }
  [[maybe_unused]] const ssize_t n =
      ::write(g_saved.fd, g_saved.exit_strings.data(), g_saved.exit_length);
  tcsetattr(g_saved.fd, TCSANOW, &g_saved.mode);
}

// Gives the terminal back, then lets the signal do what it did before we came (normally: end the
// process). The signal is blocked while this runs, so raise() delivers it on return.
extern "C" void on_fatal_signal(int sig) {
  put_back_terminal();
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    if (kSignals[i] == sig) sigaction(sig, &g_previous[i], nullptr);
  }
  raise(sig);
}

extern "C" void put_back_at_exit() { put_back_terminal(); }

// A change of the window's size is only noted here; the console draws the screen again at the
// next turn of the machine, which the signal brings at once by breaking off the clock's wait.
volatile sig_atomic_t g_resized = 0;
struct sigaction g_previous_resize {};

extern "C" void on_resize(int) { g_resized = 1; }

// Ours goes in before ncurses starts, so that ncurses leaves the signal to us.
void install_resize_handler() {
  struct sigaction action {};
  action.sa_handler = on_resize;
  action.sa_flags = SA_RESTART;  // poll() still returns at once; other calls carry on
  sigemptyset(&action.sa_mask);
  g_resized = 0;
  sigaction(SIGWINCH, &action, &g_previous_resize);
}

void remove_resize_handler() { sigaction(SIGWINCH, &g_previous_resize, nullptr); }

// A signal the process ignores (a BBS may start doors with SIGHUP ignored) stays ignored.
void install_signal_handlers() {
  static bool at_exit_registered = false;
  if (!at_exit_registered) at_exit_registered = std::atexit(put_back_at_exit) == 0;
  struct sigaction action {};
  action.sa_handler = on_fatal_signal;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    sigaction(kSignals[i], nullptr, &g_previous[i]);
    g_installed[i] = g_previous[i].sa_handler != SIG_IGN;
    if (g_installed[i]) sigaction(kSignals[i], &action, nullptr);
  }
}

void remove_signal_handlers() {
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    if (g_installed[i]) sigaction(kSignals[i], &g_previous[i], nullptr);
    g_installed[i] = false;
  }
}

// The strings that leave full-screen mode, where the signal handler can write them.
void keep_exit_strings(const std::string& leave) {
  g_saved.exit_length = std::min(leave.size(), g_saved.exit_strings.size());
  std::memcpy(g_saved.exit_strings.data(), leave.data(), g_saved.exit_length);
}

constexpr std::size_t kMaxDosText = 4096;

}  // namespace

TerminalConsole::TerminalConsole(HostClock& clock, int tty_fd, const char* term_type)
    : clock_(clock), fd_(tty_fd), output_(clock, tty_fd, [this] { catch_up(); }) {
  if (tcgetattr(fd_, &saved_mode_) != 0) {
    ::close(fd_);
    throw std::runtime_error("the sysop's terminal is not a terminal");
  }
  try {
    caps_ = TerminalCaps::load(term_type, fd_);
  } catch (const std::runtime_error& error) {
    ::close(fd_);
    throw;
  }
  start_terminal(term_type);
  clock_.loop().add_input(fd_, [this] { read_keys(); });
}

TerminalConsole::~TerminalConsole() {
  restore();
  ::close(fd_);
}

void TerminalConsole::start_terminal(const char* /*term_type*/) {
  g_saved.fd = fd_;
  g_saved.mode = saved_mode_;
  g_saved.behind = 0;
  install_signal_handlers();
  install_resize_handler();
  set_door_modes();
  if (tcsetattr(fd_, TCSANOW, &door_mode_) != 0)
    abandon_start("cannot set the sysop's terminal's modes");
  output_.set_blocking(false);
  keep_exit_strings(caps_.leave);
  g_armed = 1;
  active_ = true;
  keys_in_ = KeyDecoder(caps_.keys);
  read_window_size();
  output_.send(caps_.enter);
  send_output();
}

// A start that failed gives everything back as it was found and says why.
void TerminalConsole::abandon_start(const std::string& reason) {
  remove_resize_handler();
  remove_signal_handlers();
  tcsetattr(fd_, TCSANOW, &saved_mode_);
  output_.set_blocking(true);
  ::close(fd_);
  throw std::runtime_error(reason);
}

// Every key as it is typed, nothing echoed, no signal from the keyboard (Ctrl-C arrives as a key,
// the PC's Ctrl-Break), eight bits, and the output as it is sent.
void TerminalConsole::set_door_modes() {
  door_mode_ = saved_mode_;
  door_mode_.c_iflag &= ~(BRKINT | ICRNL | INLCR | IGNCR | IXON | PARMRK | ISTRIP);
  door_mode_.c_lflag &= ~(ICANON | ISIG | IEXTEN | ECHO | ECHONL);
  door_mode_.c_oflag &= ~ONLCR;
  door_mode_.c_cflag |= CS8;
  door_mode_.c_cc[VMIN] = 1;
  door_mode_.c_cc[VTIME] = 0;
}

void TerminalConsole::show(const ScreenFrame& frame) {
  latest_ = frame;
  frame_waiting_ = true;
  catch_up();
}

// What waits to be drawn (a frame, a whole screen, a beep) is drawn once the terminal has taken
// every byte before it; the output watch calls this when it has.
void TerminalConsole::catch_up() {
  if (output_.gone()) note_hung_up();
  g_saved.behind = output_.behind();
  if (!active_ || lent_ || hung_up_ || output_.behind()) return;
  if (beep_owed_) output_.send(caps_.ring);
  beep_owed_ = false;
  if (frame_waiting_ || whole_owed_) draw_frame(whole_owed_);
  send_output();
}

// The cells of the newest frame that differ from those last drawn, or the whole screen.
void TerminalConsole::draw_frame(bool whole) {
  frame_waiting_ = false;
  whole_owed_ = false;
  if (whole) read_window_size();
  bytes_.clear();
  render_step(caps_, window_, whole ? nullptr : &shown_, latest_, bytes_);
  shown_ = latest_;
  output_.send(bytes_);
}

void TerminalConsole::send_output() {
  output_.send();
  g_saved.behind = output_.behind();
  if (output_.gone()) note_hung_up();
}

void TerminalConsole::read_window_size() {
  winsize size{};
  if (ioctl(fd_, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return;
  window_ = {size.ws_row, size.ws_col};
}

// A window that changed its size is drawn again whole, at its size now.
void TerminalConsole::follow_resize() {
  if (!g_resized || !active_ || lent_ || hung_up_) return;
  g_resized = 0;
  whole_owed_ = true;
  catch_up();
}

// Every byte waiting on the terminal, through the decoder into the queue.
void TerminalConsole::read_keys() {
  if (!active_ || lent_) return;
  bool got_any = false;
  std::uint8_t buffer[256];
  for (pollfd probe{fd_, POLLIN, 0}; poll(&probe, 1, 0) > 0 && (probe.revents & POLLIN);) {
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n <= 0) break;
    got_any = true;
    const std::uint64_t now = clock_.now_ms();
    for (ssize_t i = 0; i < n; ++i) keys_in_.feed(buffer[i], now, decoded_);
  }
  take_decoded();
  watch_for_hang_up(got_any);
}

// Ctrl-Break is counted for the break interrupt; every other key waits for the BIOS buffer.
void TerminalConsole::take_decoded() {
  for (std::uint16_t key : decoded_) {
    if (key == pc::bios_keys::kCtrlBreak) {
      keys_.push_break();
    } else {
      keys_.push(key);
    }
  }
  decoded_.clear();
}

// A terminal that hung up stays readable for ever; it is taken out of the wait, so that an idle
// door does not spin on it.
void TerminalConsole::watch_for_hang_up(bool got_any) {
  pollfd probe{fd_, POLLIN, 0};
  if (poll(&probe, 1, 0) <= 0) {
    idle_wakeups_ = 0;
    return;
  }
  const bool gone = (probe.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
  idle_wakeups_ = got_any ? 0 : idle_wakeups_ + 1;
  if (gone || idle_wakeups_ >= 3) note_hung_up();
}

// A terminal that hung up is neither read nor drawn on again.
void TerminalConsole::note_hung_up() {
  if (hung_up_) return;
  hung_up_ = true;
  clock_.loop().remove_input(fd_);
}

void TerminalConsole::pump(pc::Keyboard& keyboard) {
  follow_resize();
  keys_in_.expire(clock_.now_ms(), decoded_);  // a lone Esc, once nothing followed it in time
  take_decoded();
  keys_.pump(keyboard);
}

bool TerminalConsole::take_break() { return keys_.take_break(); }

// A beep waits with the frame for a terminal that is behind; beeps meanwhile make one.
void TerminalConsole::beep() {
  if (!active_ || lent_ || hung_up_) return;
  beep_owed_ = true;
  catch_up();
}

// The DOS output's text without its control sequences, kept to be shown again once the
// terminal has left full-screen mode: a door that stops with a message before its call opens
// ("Cannot find GAME.CFG ...") leaves that message readable.
void TerminalConsole::dos_output(std::span<const std::uint8_t> bytes) {
  dos_plain_.append_plain(bytes, dos_text_);
  if (dos_text_.size() > kMaxDosText) dos_text_.erase(0, dos_text_.size() - kMaxDosText);
}

// The program gets the terminal in the sysop's modes, its writes blocking as a program expects,
// and nothing of ours still to come. The modes are set at once (TCSANOW): the bytes before them
// are the kernel's already, and a terminal that takes nothing would hold a TCSADRAIN for ever.
void TerminalConsole::lend() {
  if (!active_ || lent_) return;
  lent_ = true;
  clock_.loop().remove_input(fd_);  // its keys are the program's now
  leave_full_screen(clock_.now_ms() + kGiveBackMs);
  output_.set_blocking(true);
  tcsetattr(fd_, TCSANOW, &saved_mode_);
}

void TerminalConsole::take_back() {
  if (!lent_) return;
  lent_ = false;
  output_.set_blocking(false);
  tcsetattr(fd_, TCSANOW, &door_mode_);
  keys_in_ = KeyDecoder(caps_.keys);  // nothing half-read from before
  if (!hung_up_) {
    clock_.loop().add_input(fd_, [this] { read_keys(); });
    g_resized = 0;  // the window's size now is the one drawn at
    output_.send(caps_.enter);
    whole_owed_ = true;
  }
  catch_up();
}

// The bytes still waiting go first, then those that leave full-screen mode, for as long as the
// terminal takes them by `deadline_ms`; what it has not taken by then is dropped.
void TerminalConsole::leave_full_screen(std::uint64_t deadline_ms) {
  output_.finish_by(deadline_ms);
  output_.send(caps_.leave);
  if (!output_.finish_by(deadline_ms)) output_.drop();
  g_saved.behind = 0;
}

// The newest frame is drawn first (a call's closing message), then the terminal is given back in
// exactly the modes it had when we came, and the DOS messages are written after; the wait for a
// terminal that takes nothing is bounded.
void TerminalConsole::restore() {
  if (!active_) return;
  const std::uint64_t deadline = clock_.now_ms() + kGiveBackMs;
  clock_.loop().remove_input(fd_);
  if (!lent_) {
    if (output_.finish_by(deadline)) catch_up();
    leave_full_screen(deadline);
  }
  lent_ = false;
  active_ = false;
  tcsetattr(fd_, TCSANOW, &saved_mode_);
  g_armed = 0;
  remove_signal_handlers();
  remove_resize_handler();
  if (!dos_text_.empty() && !hung_up_) {
    output_.send(dos_text_);
    if (!output_.finish_by(deadline)) output_.drop();
  }
  output_.set_blocking(true);
}

}  // namespace qpool::host
