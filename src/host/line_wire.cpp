#include "host/line_wire.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace qpool::host {

namespace {

// The errors that mean the other side is gone rather than that the line is busy.
bool is_hang_up(int error) {
  return error == EIO || error == EPIPE || error == ECONNRESET || error == ENOTCONN ||
         error == ENXIO || error == ESHUTDOWN;
}

bool is_socket(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

// Bytes pass untouched both ways: no echo, no canonical lines, no CR/LF translation, no tty flow
// control, a read returns as soon as one byte is there.
termios raw_bytes(termios t) {
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                      IXON | IXOFF | IXANY);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return t;
}

// The door's own settings of a serial line: raw bytes both ways, the BBS's speed and character
// format kept. CLOCAL keeps the kernel from acting on the carrier itself (the door watches DCD),
// and HUPCL is cleared so that closing our descriptor never drops DTR: only the door decides that.
termios raw_settings(termios t) {
  t = raw_bytes(t);
  t.c_cflag &= ~static_cast<tcflag_t>(HUPCL | CRTSCTS);
  t.c_cflag |= CLOCAL | CREAD;
  return t;
}

// True when `fd` has room for at least one byte now.
bool writable_now(int fd) {
  pollfd p{fd, POLLOUT, 0};
  return ::poll(&p, 1, 0) == 1 && (p.revents & POLLOUT) != 0;
}

// True when `fd` has bytes (or a hang-up) to read now.
bool readable_now(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) == 1 && (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

// A write to a descriptor that may be blocking (one the BBS shares with us, whose flags are not
// ours to change) is kept small enough that the room poll() reported takes it whole.
constexpr std::size_t kSharedWriteChunk = 256;

}  // namespace

// --- TtyWire ---

std::unique_ptr<TtyWire> TtyWire::open(const std::string& path, std::string& error) {
  disk::UniqueFd fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) {
    error = path + ": " + std::strerror(errno);
    return nullptr;
  }
  termios saved{};
  if (tcgetattr(fd.get(), &saved) != 0) {
    error = path + ": not a terminal (" + std::strerror(errno) + ")";
    return nullptr;
  }
  const termios raw = raw_settings(saved);
  if (tcsetattr(fd.get(), TCSANOW, &raw) != 0) {
    error = path + ": " + std::strerror(errno);
    return nullptr;
  }
  int lines = 0;
  const bool has_modem_lines = ioctl(fd.get(), TIOCMGET, &lines) == 0;
  return std::unique_ptr<TtyWire>(new TtyWire(std::move(fd), saved, has_modem_lines));
}

std::unique_ptr<TtyWire> open_callers_line(const std::string& path) {
  std::string error;
  auto line = TtyWire::open(path, error);
  if (!line) std::fprintf(stderr, "qpool: cannot open the caller's line %s\n", error.c_str());
  return line;
}

TtyWire::TtyWire(disk::UniqueFd fd, const termios& saved, bool has_modem_lines)
    : fd_(std::move(fd)), saved_(saved), has_modem_lines_(has_modem_lines) {}

// The BBS's settings come back, except that HUPCL stays off: a caller the door leaves on line is
// the BBS's to hang up, not our close's.
TtyWire::~TtyWire() {
  termios back = saved_;
  back.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
  tcsetattr(fd_.get(), TCSANOW, &back);
}

void TtyWire::note_error(int error) {
  if (is_hang_up(error)) hung_up_ = true;
}

std::size_t TtyWire::send(std::span<const std::uint8_t> bytes) {
  if (hung_up_ || bytes.empty()) return hung_up_ ? bytes.size() : 0;
  const ssize_t n = ::write(fd_.get(), bytes.data(), bytes.size());
  if (n >= 0) return static_cast<std::size_t>(n);
  note_error(errno);
  // Bytes for a line that is gone are dropped, as a modem without carrier drops them.
  return hung_up_ ? bytes.size() : 0;
}

std::size_t TtyWire::receive(std::span<std::uint8_t> room) {
  if (hung_up_ || room.empty()) return 0;
  const ssize_t n = ::read(fd_.get(), room.data(), room.size());
  if (n > 0) return static_cast<std::size_t>(n);
  if (n == 0) {
    hung_up_ = true;  // the other end of a pseudo-terminal closed
  } else {
    note_error(errno);
  }
  return 0;
}

pc::ModemLines TtyWire::modem_lines() {
  if (!has_modem_lines_) {
    // Without modem lines the carrier is there until the other side closes.
    pollfd p{fd_.get(), POLLIN, 0};
    if (!hung_up_ && ::poll(&p, 1, 0) == 1 && (p.revents & POLLHUP) != 0) hung_up_ = true;
    return {.cts = true, .dsr = true, .ri = false, .dcd = !hung_up_};
  }
  int lines = 0;
  if (ioctl(fd_.get(), TIOCMGET, &lines) != 0) {
    note_error(errno);
    return {.cts = false, .dsr = false, .ri = false, .dcd = false};
  }
  return {.cts = (lines & TIOCM_CTS) != 0,
          .dsr = (lines & TIOCM_DSR) != 0,
          .ri = (lines & TIOCM_RI) != 0,
          .dcd = (lines & TIOCM_CAR) != 0};
}

void TtyWire::set_line(int bit, bool on) {
  if (!has_modem_lines_) return;
  ioctl(fd_.get(), on ? TIOCMBIS : TIOCMBIC, &bit);
}

void TtyWire::set_dtr(bool on) { set_line(TIOCM_DTR, on); }
void TtyWire::set_rts(bool on) { set_line(TIOCM_RTS, on); }

// --- StreamWire ---

namespace {

// A terminal or a pipe, which can be opened again as a file description of our own.
bool reopenable(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode));
}

// `fd` opened again with `flags`, without blocking, or -1.
int reopened(int fd, int flags) {
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  return ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

bool same_description_target(int a, int b) {
  struct stat sa {};
  struct stat sb {};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino && sa.st_rdev == sb.st_rdev;
}

}  // namespace

StreamWire::StreamWire(int in_fd, int out_fd, bool owned)
    : in_fd_(in_fd),
      out_fd_(out_fd),
      owned_(owned),
      named_in_fd_(in_fd),
      in_is_socket_(is_socket(in_fd)),
      out_is_socket_(is_socket(out_fd)) {
  if (owned_ || in_is_socket_ || out_is_socket_ || !reopenable(in_fd) || !reopenable(out_fd)) {
    return;
  }
  // One terminal for both ways is opened once, for reading and writing.
  const bool one = in_fd == out_fd || (isatty(in_fd) && same_description_target(in_fd, out_fd));
  const int in = reopened(in_fd, one ? O_RDWR : O_RDONLY);
  const int out = one ? in : reopened(out_fd, O_WRONLY);
  if (in < 0 || out < 0) {
    if (in >= 0) ::close(in);
    if (out >= 0 && out != in) ::close(out);
    return;
  }
  in_fd_ = in;
  out_fd_ = out;
  reopened_ = true;
}

namespace {

// A peer on this machine: a BBS's relay or listener on loopback or a Unix socket, rather than the
// caller's own connection from outside.
bool peer_is_local(int fd) {
  sockaddr_storage peer{};
  socklen_t size = sizeof peer;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0) return false;
  if (peer.ss_family == AF_UNIX) return true;
  if (peer.ss_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(&peer);
    return (ntohl(in->sin_addr.s_addr) >> 24) == 127;
  }
  if (peer.ss_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&peer);
    return IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr) ||
           (IN6_IS_ADDR_V4MAPPED(&in6->sin6_addr) && in6->sin6_addr.s6_addr[12] == 127);
  }
  return false;
}

// What the caller typed that the door never read is thrown away before the line is closed: a
// socket closed with unread bytes is reset, and the reset throws away the closing message that is
// still on its way to the BBS. Only a BBS's own socket to the door (one whose peer is on this
// machine) is emptied so; a caller's own connection keeps its keys for whoever reads it next.
void empty_unread_input(int fd) {
  if (!peer_is_local(fd)) return;
  std::uint8_t drop[4096];
  for (std::size_t total = 0; total < (1u << 20);) {
    const ssize_t n = ::recv(fd, drop, sizeof drop, MSG_DONTWAIT);
    if (n <= 0) return;
    total += static_cast<std::size_t>(n);
  }
}

}  // namespace

StreamWire::~StreamWire() {
  if (in_is_socket_ && !hung_up_) empty_unread_input(in_fd_);
  if (!owned_ && !reopened_) return;
  ::close(in_fd_);
  if (out_fd_ != in_fd_) ::close(out_fd_);
}

void StreamWire::note_error(int error) {
  if (is_hang_up(error)) hung_up_ = true;
}

std::size_t StreamWire::send(std::span<const std::uint8_t> bytes) {
  if (hung_up_ || closed_) return bytes.size();
  if (bytes.empty()) return 0;
  ssize_t n = 0;
  if (out_is_socket_) {
    n = ::send(out_fd_, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  } else if (reopened_) {
    n = ::write(out_fd_, bytes.data(), bytes.size());
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
  } else {
    if (!writable_now(out_fd_)) return 0;
    n = ::write(out_fd_, bytes.data(), std::min(bytes.size(), kSharedWriteChunk));
  }
  if (n >= 0) return static_cast<std::size_t>(n);
  note_error(errno);
  return hung_up_ ? bytes.size() : 0;
}

std::size_t StreamWire::receive(std::span<std::uint8_t> room) {
  if (hung_up_ || closed_ || room.empty()) return 0;
  ssize_t n = 0;
  if (in_is_socket_) {
    n = ::recv(in_fd_, room.data(), room.size(), MSG_DONTWAIT);
  } else if (reopened_) {
    n = ::read(in_fd_, room.data(), room.size());
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
  } else {
    if (!readable_now(in_fd_)) return 0;
    n = ::read(in_fd_, room.data(), room.size());
  }
  if (n > 0) return static_cast<std::size_t>(n);
  if (n == 0) {
    note_end_of_file();
  } else {
    note_error(errno);
  }
  return 0;
}

// The caller has gone, or was never there (a BBS that left standard input at /dev/null): either
// way the call ends as a lost carrier, and the sysop reads which line gave out.
void StreamWire::note_end_of_file() {
  hung_up_ = true;
  const std::string which = named_in_fd_ == STDIN_FILENO
                                ? "standard input"
                                : "descriptor " + std::to_string(named_in_fd_);
  std::fprintf(stderr, "qpool: the caller's line (%s) gave end of file\n", which.c_str());
}

pc::ModemLines StreamWire::modem_lines() {
  const bool carrier = !hung_up_ && !closed_;
  return {.cts = true, .dsr = true, .ri = false, .dcd = carrier};
}

// Dropping DTR hangs up: a socket is shut down both ways so the peer sees the end at once.
void StreamWire::set_dtr(bool on) {
  if (on || closed_) return;
  closed_ = true;
  if (out_is_socket_) ::shutdown(out_fd_, SHUT_RDWR);
}

// --- RawTerminal ---

RawTerminal::RawTerminal(int fd) : fd_(fd) {
  if (!isatty(fd) || tcgetattr(fd, &saved_) != 0) return;
  const termios raw = raw_bytes(saved_);
  changed_ = tcsetattr(fd, TCSANOW, &raw) == 0;
}

RawTerminal::~RawTerminal() {
  if (changed_) tcsetattr(fd_, TCSANOW, &saved_);
}

}  // namespace qpool::host
