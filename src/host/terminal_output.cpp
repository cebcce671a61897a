#include "host/terminal_output.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace qpool::host {

TerminalOutput::TerminalOutput(HostClock& clock, int tty_fd, std::function<void()> on_ready)
    : clock_(clock), fd_(tty_fd), on_ready_(std::move(on_ready)) {}

TerminalOutput::~TerminalOutput() { clock_.loop().remove_output(fd_); }

void TerminalOutput::send(std::string_view bytes) {
  if (gone_) return;
  held_.append(bytes);
  write_held();
}

// As much as the terminal takes now. A write that fails other than for want of room is a
// terminal that hung up (EIO once its other side has closed).
void TerminalOutput::write_held() {
  while (behind() && !gone_) {
    const ssize_t n = ::write(fd_, held_.data() + sent_, held_.size() - sent_);
    if (n > 0) {
      sent_ += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n == 0 || errno == EAGAIN || errno == EWOULDBLOCK) {
      break;
    } else {
      gone_ = true;
    }
  }
  if (!behind() || gone_) {
    held_.clear();
    sent_ = 0;
  }
  watch();
}

void TerminalOutput::watch() {
  clock_.loop().watch_output(fd_, behind(), [this] { on_writable(); });
}

void TerminalOutput::on_writable() {
  write_held();
  if (!behind()) on_ready_();
}

bool TerminalOutput::finish_by(std::uint64_t deadline_ms) {
  for (send(); behind(); write_held()) {
    const std::uint64_t now = clock_.now_ms();
    if (now >= deadline_ms) return false;
    pollfd room{fd_, POLLOUT, 0};
    poll(&room, 1, static_cast<int>(std::min<std::uint64_t>(deadline_ms - now, 1000)));
  }
  return true;
}

void TerminalOutput::drop() {
  if (cut()) {
    constexpr char kCancel = 0x18;  // CAN: a control sequence under way ends, nothing is shown
    [[maybe_unused]] const ssize_t n = ::write(fd_, &kCancel, 1);
  }
  held_.clear();
  sent_ = 0;
  watch();
}

void TerminalOutput::set_blocking(bool blocking) {
  const int flags = fcntl(fd_, F_GETFL);
  if (flags < 0) return;
  fcntl(fd_, F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK));
}

}  // namespace qpool::host
