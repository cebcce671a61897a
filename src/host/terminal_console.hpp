#pragma once
// The sysop's terminal as the PC's screen and keyboard, through ncursesw. It works on a terminal
// descriptor of its own (the process's /dev/tty), never on standard input or output, so that a
// caller's line on those stays untouched. The 80x25 cells are shown with CP437 as UTF-8 and the
// PC attributes as colours, and ncurses sends only what changed. The terminal's bytes are read
// when the clock's poll() finds the terminal readable, decoded into BIOS keys (KeyDecoder, with
// the terminal's terminfo key strings) and reach the BIOS buffer as it has room. The
// terminal is given back as it was found on every way out: restore(), the destructor, exit(), and
// the fatal and terminating signals (an async-signal-safe handler puts the saved modes back and
// writes the exit strings captured at start, then lets the signal take its course).
#include <termios.h>

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "host/host_clock.hpp"
#include "host/key_decoder.hpp"
#include "pc/key_queue.hpp"
#include "pc/sysop_console.hpp"
#include "pc/video.hpp"
#include "text/ansi_stripper.hpp"

struct screen;  // ncurses' SCREEN

namespace qpool::host {

class TerminalConsole : public pc::SysopConsole {
 public:
  // Takes over the terminal open on `tty_fd` and closes it when done. `term_type` names the
  // terminal when $TERM should not (nullptr: $TERM). Throws std::runtime_error with the reason
  // when ncurses cannot drive the terminal.
  TerminalConsole(HostClock& clock, int tty_fd, const char* term_type = nullptr);
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  void render(const pc::Video& video) override;
  void pump(pc::Keyboard& keyboard) override;
  bool take_break() override;
  bool hung_up() const override { return hung_up_; }
  void beep() override;
  void dos_output(std::span<const std::uint8_t> bytes) override;
  void restore() override;

  // Gives the terminal to another program in the modes the sysop had it in, out of full-screen
  // mode, and stops reading it and drawing on it; take_back() puts the door's modes back and
  // draws the whole screen again, since the program has drawn over it.
  void lend();
  void take_back();
  bool lent() const { return lent_; }
  // The descriptor of the sysop's terminal, for a program to run on it.
  int terminal_fd() const { return fd_; }

 private:
  enum class ColourMode { kSixteen, kEight, kMono };

  void start_terminal(const char* term_type);
  void choose_colours();
  short cell_pair(std::uint8_t attr) const;
  unsigned cell_attributes(std::uint8_t attr) const;
  void draw_row(int row);
  void show();
  void follow_resize();
  void redraw_whole();
  void read_keys();
  void take_decoded();
  void watch_for_hang_up(bool got_any);

  HostClock& clock_;
  int fd_;
  std::FILE* file_ = nullptr;
  ::screen* screen_ = nullptr;
  termios saved_mode_{};
  bool active_ = false;
  bool lent_ = false;
  bool hung_up_ = false;
  int idle_wakeups_ = 0;
  ColourMode colours_ = ColourMode::kMono;
  std::vector<pc::Cell> shown_;       // the cells last drawn, row by row
  std::pair<int, int> cursor_{0, 0};  // and the cursor's row and column
  pc::KeyQueue keys_;
  KeyDecoder keys_in_;
  std::vector<std::uint16_t> decoded_;  // keys the decoder gave, not yet queued
  std::string dos_text_;                // messages written through DOS, shown again after the exit
  text::AnsiStripper dos_plain_;
};

}  // namespace qpool::host
