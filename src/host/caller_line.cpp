/*
 * Turns a line decision into an open line: a wire that carries the bytes, the descriptors under
 * it, and whether a socket is involved. The decision's source selects one opener, which fills a
 * CallerLine; an empty result means nothing was opened. The descriptor list has to be taken before
 * the door opens files, because the handle check uses it to tell inherited descriptors from later
 * ones.
 */
#include "host/caller_line.hpp"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "disk/unique_fd.hpp"

namespace qpool::host {

namespace {

// Device and inode identify the file. A failed fstat counts as different, so a closed descriptor
// does not match even itself.
bool same_file(int a, int b) {
  struct stat sa {};
  struct stat sb {};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino && sa.st_rdev == sb.st_rdev;
}

bool is_socket(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

// A terminal on standard input and output is made raw for the call, once when both are the same.
CallerLine on_stdio() {
  CallerLine line;
  line.raw.push_back(std::make_unique<RawTerminal>(STDIN_FILENO));
  if (!same_file(STDIN_FILENO, STDOUT_FILENO)) {
    line.raw.push_back(std::make_unique<RawTerminal>(STDOUT_FILENO));
  }
  line.wire = std::make_unique<StreamWire>(STDIN_FILENO, STDOUT_FILENO, false);
  line.fds = {STDIN_FILENO, STDOUT_FILENO};
  line.socket = is_socket(STDIN_FILENO) || is_socket(STDOUT_FILENO);
  return line;
}

CallerLine on_handle(int fd) {
  CallerLine line;
  line.raw.push_back(std::make_unique<RawTerminal>(fd));
  line.wire = std::make_unique<StreamWire>(fd, fd, false);
  line.fds = {fd};
  line.socket = is_socket(fd);
  return line;
}

std::optional<CallerLine> connected_to(std::uint16_t port) {
  disk::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (!fd ||
      ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    std::fprintf(stderr, "qpool: cannot connect to 127.0.0.1:%u: %s\n", port, std::strerror(errno));
    return std::nullopt;
  }
  CallerLine line;
  // The number is saved before release(), because the wire needs it twice and arguments are
  // evaluated in no fixed order.
  line.fds = {fd.get()};
  line.socket = true;
  line.wire = std::make_unique<StreamWire>(fd.release(), line.fds[0], true);
  return line;
}

std::optional<CallerLine> on_device(const std::string& path) {
  auto tty = open_callers_line(path);
  if (!tty) return std::nullopt;
  CallerLine line;
  // Read before the move below, which leaves tty empty.
  line.fds = {tty->wait_fd()};
  line.wire = std::move(tty);
  return line;
}

}  // namespace

std::optional<CallerLine> open_caller_line(const LineDecision& decision,
                                           std::optional<std::uint16_t> connect_port) {
  using Source = LineDecision::Source;
  switch (decision.source) {
    case Source::NONE:
      return std::nullopt;
    case Source::STDIO:
      return on_stdio();
    case Source::HANDLE:
      return on_handle(decision.handle);
    case Source::CONNECT:
      return connected_to(connect_port.value_or(0));
    case Source::DEVICE:
      return on_device(decision.device);
    case Source::NO_DEVICE:
      // With this source the device field holds the message to print, not a path.
      std::fprintf(stderr, "qpool: %s\n", decision.device.c_str());
      return std::nullopt;
  }
  return std::nullopt;
}

std::vector<int> descriptors_open_now() {
  std::vector<int> open;
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) {
    // Without /proc, 3 to 1023 are probed in ascending order, so no sort is needed.
    for (int fd = 3; fd < 1024; ++fd) {
      if (fcntl(fd, F_GETFD) != -1) open.push_back(fd);
    }
    return open;
  }
  const int own = dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    // The names "." and ".." fail the number test, and the listing's own descriptor is left out
    // because it closes below. If 0, 1, 2, 5, 4 and own 6 are listed, 5 and 4 stay and sort to 4,
    // 5.
    if (end != entry->d_name && *end == '\0' && fd > 2 && fd != own) {
      open.push_back(static_cast<int>(fd));
    }
  }
  ::closedir(dir);
  std::sort(open.begin(), open.end());
  return open;
}

LineFacts::Handle handle_kind(int fd, const std::vector<int>& open_at_start) {
  // The search relies on ascending order. A number not in the list may since have been taken by
  // one of the door's own files, so it counts as not open.
  if (!std::binary_search(open_at_start.begin(), open_at_start.end(), fd)) {
    return LineFacts::Handle::NOT_OPEN;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0) return LineFacts::Handle::NOT_OPEN;
  if (S_ISSOCK(st.st_mode)) {
    // Only a stream is a caller's line: a datagram socket carries no byte stream to serve.
    int type = 0;
    socklen_t size = sizeof type;
    const bool stream =
        getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) == 0 && type == SOCK_STREAM;
    return stream ? LineFacts::Handle::SOCKET : LineFacts::Handle::OTHER;
  }
  if (isatty(fd)) return LineFacts::Handle::TERMINAL;
  return LineFacts::Handle::OTHER;
}

bool leads_session_on_stdio() {
  const pid_t self = getpid();
  // A session leader's pid equals its session id, and tcgetsid checks that this terminal controls
  // that same session.
  return getsid(0) == self && isatty(STDIN_FILENO) && isatty(STDOUT_FILENO) &&
         tcgetsid(STDIN_FILENO) == self && same_file(STDIN_FILENO, STDOUT_FILENO);
}

}  // namespace qpool::host
