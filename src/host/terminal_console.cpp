#include "host/terminal_console.hpp"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "host/terminfo_keys.hpp"
#include "pc/bios_keys.hpp"
#include "pc/keyboard.hpp"
#include "text/cp437.hpp"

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

int collect_exit_byte(int c) {
  if (g_saved.exit_length < g_saved.exit_strings.size()) {
    g_saved.exit_strings[g_saved.exit_length++] = static_cast<char>(c);
  }
  return c;
}

// The strings that leave full-screen mode, expanded now, while it is safe to call terminfo:
// attributes off, cursor shown, keypad off, the normal screen back.
void capture_exit_strings() {
  g_saved.exit_length = 0;
  for (const char* name : {"sgr0", "cnorm", "rmkx", "rmcup"}) {
    const char* value = tigetstr(name);
    if (value != nullptr && value != reinterpret_cast<char*>(-1)) {
      tputs(value, 1, collect_exit_byte);
    }
  }
}

// CP437 drawing needs a UTF-8 locale; a terminal of today shows UTF-8 even when the process
// was started with the C locale.
void use_utf8_characters() {
  const char* set = std::setlocale(LC_CTYPE, "");
  if (set == nullptr || std::string_view(nl_langinfo(CODESET)) != "UTF-8") {
    std::setlocale(LC_CTYPE, "C.UTF-8");
  }
}

// The curses colour of a PC colour index (0 black, 1 blue, ... 7 light grey; +8 bright).
short curses_colour(int pc) {
  static constexpr short kBase[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                     COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
  return static_cast<short>(kBase[pc & 7] + (pc & 8));
}

constexpr int kMaxDosText = 4096;

// The curses pair of a colour combination numbered bg * foregrounds + fg. Light grey on black
// takes pair 0, the terminal's normal colours once curses has started them, so most of a PC
// screen needs no colour change at all; black on black takes its number instead. So sixteen
// foregrounds need 128 pairs and eight need 64, what an 8-colour xterm has.
short pair_of(int combination) {
  constexpr int kGreyOnBlack = 7;
  if (combination == kGreyOnBlack) return 0;
  return static_cast<short>(combination == 0 ? kGreyOnBlack : combination);
}

void init_pairs(int foregrounds) {
  for (int bg = 0; bg < 8; ++bg) {
    for (int fg = 0; fg < foregrounds; ++fg) {
      const short pair = pair_of(bg * foregrounds + fg);
      if (pair != 0) init_pair(pair, curses_colour(fg), curses_colour(bg));
    }
  }
}

}  // namespace

// ncurses gets a descriptor of its own on the terminal (not standard I/O's numbers, which ncurses
// would treat as special); it reads the terminal's modes and size there while it starts.
TerminalConsole::TerminalConsole(HostClock& clock, int tty_fd, const char* term_type)
    : clock_(clock),
      fd_(tty_fd),
      output_(clock, tty_fd, [this] { catch_up(); }),
      latest_(pc::Video::kRows * pc::Video::kCols),
      shown_(pc::Video::kRows * pc::Video::kCols) {
  if (tcgetattr(fd_, &saved_mode_) != 0) {
    ::close(fd_);
    throw std::runtime_error("the sysop's terminal is not a terminal");
  }
  curses_fd_ = fcntl(fd_, F_DUPFD_CLOEXEC, 3);
  file_ = curses_fd_ < 0 ? nullptr : fdopen(curses_fd_, "r+");
  if (file_ == nullptr) {
    if (curses_fd_ >= 0) ::close(curses_fd_);
    ::close(fd_);
    throw std::runtime_error("cannot open the sysop's terminal");
  }
  std::setvbuf(file_, nullptr, _IONBF, 0);
  start_terminal(term_type);
  clock_.loop().add_input(fd_, [this] { read_keys(); });
}

TerminalConsole::~TerminalConsole() {
  restore();
  if (file_ != nullptr) std::fclose(file_);
  ::close(fd_);
}

void TerminalConsole::start_terminal(const char* term_type) {
  use_utf8_characters();
  g_saved.fd = fd_;
  g_saved.mode = saved_mode_;
  g_saved.behind = 0;
  // Our handlers go in first: ncurses then leaves the terminating signals to us.
  install_signal_handlers();
  install_resize_handler();
  screen_ = newterm(term_type, file_, file_);
  if (screen_ == nullptr) {
    abandon_start(std::string("cannot drive the terminal \"") +
                  (term_type             ? term_type
                   : std::getenv("TERM") ? std::getenv("TERM")
                                         : "") +
                  "\"");
  }
  set_term(screen_);
  // The door's modes, set by ncurses while its descriptor is still the terminal; from here on
  // they are ours to set and give back. Ctrl-C arrives as a key (the PC's Ctrl-Break), not as a
  // signal.
  raw();
  noecho();
  nonl();
  tcgetattr(fd_, &door_mode_);
  try {
    output_.capture(curses_fd_);
  } catch (const std::runtime_error& error) {
    delscreen(screen_);
    screen_ = nullptr;
    abandon_start(error.what());
  }
  capture_exit_strings();
  g_armed = 1;
  active_ = true;
  // The keys are read from the descriptor and decoded here, not by curses; keypad mode stays on
  // only because it puts the terminal in the mode its terminfo key strings are written for.
  keypad(stdscr, TRUE);
  // Keys waiting never break a redraw off: curses would finish it only at the next change.
  typeahead(-1);
  curs_set(1);
  choose_colours();
  keys_in_ = KeyDecoder(terminfo_key_strings());
  send_output();
}

// A start that failed gives everything back as it was found and says why.
void TerminalConsole::abandon_start(const std::string& reason) {
  remove_resize_handler();
  remove_signal_handlers();
  tcsetattr(fd_, TCSANOW, &saved_mode_);
  output_.set_blocking(true);
  std::fclose(file_);
  file_ = nullptr;
  ::close(fd_);
  throw std::runtime_error(reason);
}

// Sixteen foreground colours on eight backgrounds when the terminal has them; otherwise eight
// colours with bold for the bright ones; without colours, bold and reverse.
void TerminalConsole::choose_colours() {
  if (!has_colors() || start_color() == ERR) return;
  if (COLORS >= 16 && COLOR_PAIRS >= 16 * 8) {
    colours_ = ColourMode::kSixteen;
    init_pairs(16);
  } else if (COLORS >= 8 && COLOR_PAIRS >= 8 * 8) {
    colours_ = ColourMode::kEight;
    init_pairs(8);
  }
}

short TerminalConsole::cell_pair(std::uint8_t attr) const {
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  switch (colours_) {
    case ColourMode::kSixteen:
      return pair_of(bg * 16 + fg);
    case ColourMode::kEight:
      return pair_of(bg * 8 + (fg & 7));
    case ColourMode::kMono:
      break;
  }
  return 0;
}

// Blink from bit 7; bold for the bright colours where the terminal has only eight; reverse for
// a coloured background on a terminal without colours.
unsigned TerminalConsole::cell_attributes(std::uint8_t attr) const {
  attr_t attrs = (attr & 0x80) ? A_BLINK : A_NORMAL;
  if (colours_ != ColourMode::kSixteen && (attr & 0x08)) attrs |= A_BOLD;
  if (colours_ == ColourMode::kMono && (attr & 0x70)) attrs |= A_REVERSE;
  return static_cast<unsigned>(attrs);
}

void TerminalConsole::draw_row(int row) {
  std::array<cchar_t, pc::Video::kCols> line{};
  const pc::Cell* cells = &shown_[static_cast<std::size_t>(row * pc::Video::kCols)];
  for (int col = 0; col < pc::Video::kCols; ++col) {
    const pc::Cell& cell = cells[col];
    const wchar_t text[2] = {static_cast<wchar_t>(text::kCp437[cell.ch]), L'\0'};
    setcchar(&line[static_cast<std::size_t>(col)], text, cell_attributes(cell.attr),
             cell_pair(cell.attr), nullptr);
  }
  mvwadd_wchnstr(stdscr, row, 0, line.data(), std::min(pc::Video::kCols, COLS));
}

// The frame is kept as the newest; it is drawn now unless bytes of an earlier one still wait for
// the terminal, and then once the terminal has taken them (unless a newer frame came meanwhile).
void TerminalConsole::render(const pc::Video& video) {
  for (int row = 0; row < pc::Video::kRows; ++row) {
    const pc::Cell* cells = &video.cell(row, 0);
    std::copy(cells, cells + pc::Video::kCols, latest_.begin() + row * pc::Video::kCols);
  }
  latest_cursor_ = {video.cursor_row(), video.cursor_col()};
  frame_waiting_ = true;
  catch_up();
}

// What waits to be drawn (a frame, a whole screen, a beep) is drawn once the terminal has taken
// every byte before it; the clock's output watch calls this when it has.
void TerminalConsole::catch_up() {
  if (output_.gone()) note_hung_up();
  g_saved.behind = output_.behind();
  if (!active_ || lent_ || hung_up_ || output_.behind()) return;
  set_term(screen_);
  if (beep_owed_) ::beep();
  beep_owed_ = false;
  if (frame_waiting_ || whole_owed_) draw_frame(whole_owed_);
  send_output();
}

// The rows of the newest frame that differ from those last drawn, or every row, from scratch.
void TerminalConsole::draw_frame(bool whole) {
  frame_waiting_ = false;
  whole_owed_ = false;
  if (whole) resize_to_window();
  for (int row = 0; row < std::min(pc::Video::kRows, LINES); ++row) {
    const auto from = latest_.begin() + row * pc::Video::kCols;
    const auto to = shown_.begin() + row * pc::Video::kCols;
    if (!whole && std::equal(from, from + pc::Video::kCols, to)) continue;
    std::copy(from, from + pc::Video::kCols, to);
    draw_row(row);
  }
  if (whole) clearok(curscr, TRUE);  // whatever the terminal shows at present
  cursor_ = latest_cursor_;
  show();
}

void TerminalConsole::show() {
  wmove(stdscr, std::min(cursor_.first, LINES - 1), std::min(cursor_.second, COLS - 1));
  wnoutrefresh(stdscr);
  doupdate();
}

// What ncurses wrote goes to the terminal as far as it takes it now.
void TerminalConsole::send_output() {
  output_.send();
  g_saved.behind = output_.behind();
  if (output_.gone()) note_hung_up();
}

// ncurses learns the window's size from us: its own descriptor is not the terminal.
bool TerminalConsole::resize_to_window() {
  winsize size{};
  if (ioctl(fd_, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return false;
  resizeterm(size.ws_row, size.ws_col);
  return true;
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
  set_term(screen_);
  keypad(stdscr, TRUE);
  keys_in_ = KeyDecoder(terminfo_key_strings());  // nothing half-read from before
  if (!hung_up_) {
    clock_.loop().add_input(fd_, [this] { read_keys(); });
    g_resized = 0;  // the window's size now is the one drawn at
    whole_owed_ = true;
  }
  catch_up();
}

// The bytes still waiting go first, then those that leave full-screen mode, for as long as the
// terminal takes them by `deadline_ms`; what it has not taken by then is dropped.
void TerminalConsole::leave_full_screen(std::uint64_t deadline_ms) {
  output_.finish_by(deadline_ms);
  set_term(screen_);
  keypad(stdscr, FALSE);
  endwin();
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
  delscreen(screen_);
  screen_ = nullptr;
}

}  // namespace qpool::host
