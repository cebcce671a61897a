#include "host/terminal_output.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace qpool::host {

TerminalOutput::TerminalOutput(HostClock& clock, int tty_fd, std::function<void()> on_ready)
    : clock_(clock), fd_(tty_fd), on_ready_(std::move(on_ready)) {}

TerminalOutput::~TerminalOutput() { clock_.loop().remove_output(fd_); }

void TerminalOutput::capture(int curses_fd) {
  const int memory = memfd_create("qpool-sysop-screen", MFD_CLOEXEC);
  if (memory < 0) throw std::runtime_error("cannot hold the sysop's screen in memory");
  const bool moved = dup3(memory, curses_fd, O_CLOEXEC) == curses_fd;
  ::close(memory);
  if (!moved) throw std::runtime_error("cannot hold the sysop's screen in memory");
  curses_fd_ = curses_fd;
  set_blocking(false);
}

void TerminalOutput::send() {
  take_curses_bytes();
  write_held();
}

void TerminalOutput::send(std::string_view bytes) {
  if (gone_) return;
  held_.append(bytes);
  write_held();
}

// ncurses writes with write() at the file's offset, so the offset is how much it wrote; the file
// is emptied for the next call.
void TerminalOutput::take_curses_bytes() {
  if (curses_fd_ < 0) return;
  const off_t size = lseek(curses_fd_, 0, SEEK_CUR);
  if (size <= 0) return;
  if (!gone_) {
    const std::size_t at = held_.size();
    held_.resize(at + static_cast<std::size_t>(size));
    const ssize_t got = pread(curses_fd_, held_.data() + at, static_cast<std::size_t>(size), 0);
    held_.resize(at + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
  }
  [[maybe_unused]] const int emptied = ftruncate(curses_fd_, 0);
  lseek(curses_fd_, 0, SEEK_SET);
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
