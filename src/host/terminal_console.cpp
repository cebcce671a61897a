#include "host/terminal_console.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <stdexcept>

#include "host/process_signals.hpp"
#include "pc/bios_keys.hpp"
#include "pc/keyboard.hpp"

namespace qpool::host {

namespace {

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
  start_terminal();
  clock_.loop().add_input(fd_, [this] { read_keys(); });
}

TerminalConsole::~TerminalConsole() {
  restore();
  ::close(fd_);
}

void TerminalConsole::start_terminal() {
  restore_.arm(fd_, saved_mode_, caps_.leave);
  ProcessSignals::follow_resizes(true);
  set_door_modes();
  if (tcsetattr(fd_, TCSANOW, &door_mode_) != 0)
    abandon_start("cannot set the sysop's terminal's modes");
  output_.set_blocking(false);
  active_ = true;
  keys_in_ = KeyDecoder(caps_.keys);
  read_window_size();
  output_.send(caps_.enter);
  send_output();
}

// A start that failed gives everything back as it was found and says why.
void TerminalConsole::abandon_start(const std::string& reason) {
  ProcessSignals::follow_resizes(false);
  restore_.disarm();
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
  restore_.set_behind(output_.behind());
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
  restore_.set_behind(output_.behind());
  if (output_.gone()) note_hung_up();
}

void TerminalConsole::read_window_size() {
  winsize size{};
  if (ioctl(fd_, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return;
  window_ = {size.ws_row, size.ws_col};
}

// A window that changed its size is drawn again whole, at its size now.
void TerminalConsole::follow_resize() {
  if (!active_ || lent_ || hung_up_ || !ProcessSignals::take_resize()) return;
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
    ProcessSignals::take_resize();  // the window's size now is the one drawn at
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
  restore_.set_behind(false);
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
  restore_.disarm();
  ProcessSignals::follow_resizes(false);
  if (!dos_text_.empty() && !hung_up_) {
    output_.send(dos_text_);
    if (!output_.finish_by(deadline)) output_.drop();
  }
  output_.set_blocking(true);
}

}  // namespace qpool::host
