#pragma once
// The sysop's terminal given back as it was found, on every way out: the console's own restore,
// exit(), and the signals that end the process (ProcessSignals calls put_back() from its handler).
// Everything put_back() needs is kept here while armed, without allocating, and it uses only
// async-signal-safe calls: the saved modes go back and the strings that leave full-screen mode are
// written without blocking (a terminal nobody reads gets none of it, but its modes still come
// back); a control sequence that a frame left half sent is ended first (CAN), so the strings are
// read as they are meant.
#include <termios.h>

#include <array>
#include <csignal>
#include <string_view>

namespace qpool::host {

class TerminalRestore {
 public:
  TerminalRestore() = default;
  ~TerminalRestore() { disarm(); }
  TerminalRestore(const TerminalRestore&) = delete;
  TerminalRestore& operator=(const TerminalRestore&) = delete;

  // From here on, a way out gives the terminal on `fd` the modes `saved` and the bytes `leave`.
  void arm(int fd, const termios& saved, std::string_view leave);
  // The console has given the terminal back itself.
  void disarm();
  // Bytes of a frame still wait for the terminal: it may be in the middle of a sequence.
  void set_behind(bool behind) { behind_ = behind ? 1 : 0; }
  // Gives the terminal back now, once; async-signal-safe.
  void put_back();

 private:
  int fd_ = -1;
  termios mode_{};
  std::array<char, 256> leave_{};
  std::size_t leave_length_ = 0;
  volatile std::sig_atomic_t behind_ = 0;
  volatile std::sig_atomic_t armed_ = 0;
};

}  // namespace qpool::host
