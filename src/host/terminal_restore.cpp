/*
 * From arm() on, the saved modes and exit string are held as copies, so a signal handler can use
 * them through put_back() without the console.
 */
#include "host/terminal_restore.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "host/process_signals.hpp"

namespace qpool::host {

void TerminalRestore::arm(int fd, const termios& saved, std::string_view leave) {
  fd_ = fd;
  mode_ = saved;
  leave_length_ = std::min(leave.size(), leave_.size());
  std::memcpy(leave_.data(), leave.data(), leave_length_);
  behind_ = 0;
  // Set once the copies are complete and before registration makes put_back() reachable.
  armed_ = 1;
  ProcessSignals::add_restorer(this);
}

void TerminalRestore::disarm() {
  if (!armed_) return;
  armed_ = 0;
  ProcessSignals::remove_restorer(this);
}

void TerminalRestore::put_back() {
  if (!armed_) return;
  // Cleared first, so a second call returns at once.
  armed_ = 0;
  if (behind_) {
    [[maybe_unused]] const ssize_t c = ::write(fd_, "\x18", 1);
  }
  [[maybe_unused]] const ssize_t n = ::write(fd_, leave_.data(), leave_length_);
  tcsetattr(fd_, TCSANOW, &mode_);
}

}  // namespace qpool::host
