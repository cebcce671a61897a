#pragma once
// The sysop's terminal as the PC's screen and keyboard, described by its terminfo entry
// (TerminalCaps). It works on a terminal descriptor of its own (the process's /dev/tty), never on
// standard input or output, so that a caller's line on those stays untouched. The 80x25 cells are
// shown with CP437 as UTF-8 and the PC attributes as colours; render_step sends only what changed
// since the frame last drawn. The terminal never holds up the door: TerminalOutput sends the bytes
// as the terminal takes them. While a frame's bytes still wait for the terminal, newer frames are
// not drawn but kept, the newest over the older, and the newest is drawn once the terminal has
// taken the waiting bytes: a terminal that falls behind gets the latest screen when it can take
// it, never a queue of old ones. The terminal's bytes are read when the event loop finds the
// terminal readable, decoded into BIOS keys (KeyDecoder, with the terminal's terminfo key
// strings) and reach the BIOS buffer as it has room. The terminal is given back as it was found on
// every way out: restore(), the destructor, exit(), and the fatal and terminating signals (an
// async-signal-safe handler puts the saved modes back and writes the exit strings captured at
// start, without blocking, then lets the signal take its course).
#include <termios.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/host_clock.hpp"
#include "host/key_decoder.hpp"
#include "host/screen_frame.hpp"
#include "host/screen_render.hpp"
#include "host/terminal_caps.hpp"
#include "host/terminal_output.hpp"
#include "host/terminal_restore.hpp"
#include "pc/key_queue.hpp"
#include "pc/sysop_console.hpp"
#include "text/ansi_stripper.hpp"

namespace qpool::host {

class TerminalConsole : public pc::SysopConsole {
 public:
  // Takes over the terminal open on `tty_fd` and closes it when done. `term_type` names the
  // terminal when $TERM should not (nullptr: $TERM). Throws std::runtime_error with the reason
  // when the terminal cannot be driven (then `tty_fd` is closed and everything is as it was).
  TerminalConsole(HostClock& clock, int tty_fd, const char* term_type = nullptr);
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  void render(const pc::Video& video) override { show(ScreenFrame::of(video)); }
  // The frame is kept as the newest; it is drawn now unless bytes of an earlier one still wait
  // for the terminal, and then once the terminal has taken them (unless a newer one came).
  void show(const ScreenFrame& frame);
  void pump(pc::Keyboard& keyboard) override;
  bool take_break() override;
  bool hung_up() const override { return hung_up_; }
  void beep() override;
  void dos_output(std::span<const std::uint8_t> bytes) override;
  void restore() override;

  // Gives the terminal to another program in the modes the sysop had it in, out of full-screen
  // mode, with its writes blocking again and nothing of the door's still waiting to be sent, and
  // stops reading it and drawing on it; take_back() puts the door's modes back and draws the
  // whole screen again, since the program has drawn over it.
  void lend();
  void take_back();
  bool lent() const { return lent_; }
  // The descriptor of the sysop's terminal, for a program to run on it.
  int terminal_fd() const { return fd_; }
  // The bytes of the screen that wait for the terminal to take them: at most a frame's.
  std::size_t bytes_behind() const { return output_.held(); }

  // The longest wait for a terminal that does not take the door's last bytes: at restore(), and
  // when the terminal is lent. What it has not taken by then is dropped.
  static constexpr std::uint64_t kGiveBackMs = 1500;

 private:
  void start_terminal();
  [[noreturn]] void abandon_start(const std::string& reason);
  void set_door_modes();
  void send_output();
  void catch_up();
  void draw_frame(bool whole);
  void read_window_size();
  void follow_resize();
  void leave_full_screen(std::uint64_t deadline_ms);
  void read_keys();
  void take_decoded();
  void watch_for_hang_up(bool got_any);
  void note_hung_up();

  HostClock& clock_;
  int fd_;
  TerminalCaps caps_;
  TerminalOutput output_;
  TerminalRestore restore_;
  termios saved_mode_{};  // the sysop's modes, as found
  termios door_mode_{};   // the door's, for take_back()
  WindowSize window_;
  bool active_ = false;
  bool lent_ = false;
  bool hung_up_ = false;
  int idle_wakeups_ = 0;
  ScreenFrame latest_;          // the newest frame, drawn or still to be drawn
  bool frame_waiting_ = false;  // latest_ has not been drawn yet
  bool whole_owed_ = true;      // the whole screen is to be drawn again
  bool beep_owed_ = false;      // a beep is to be sent
  ScreenFrame shown_;           // the frame last drawn
  std::string bytes_;           // a step's bytes, kept for its buffer
  pc::KeyQueue keys_;
  KeyDecoder keys_in_;
  std::vector<std::uint16_t> decoded_;  // keys the decoder gave, not yet queued
  std::string dos_text_;                // messages written through DOS, shown again after the exit
  text::AnsiStripper dos_plain_;
};

}  // namespace qpool::host
