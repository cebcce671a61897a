#include "disk/text_lines.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace qpool::disk {

std::optional<TextLines> TextLines::open(const std::filesystem::path& path) {
  return open_at(AT_FDCWD, path.c_str());
}

std::optional<TextLines> TextLines::open_at(int dir_fd, const char* name) {
  // A read for scoring leaves the access times alone where the system lets it (the file's owner).
  int fd = ::openat(dir_fd, name, O_RDONLY | O_CLOEXEC | O_NOATIME);
  if (fd < 0 && errno == EPERM) fd = ::openat(dir_fd, name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  char buffer[4096];
  bool failed = false;
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    failed = n < 0;
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
    // A regular file gives less than was asked only at its end: no second call for a small file.
    if (static_cast<std::size_t>(n) < sizeof buffer) break;
  }
  ::close(fd);
  if (failed) return std::nullopt;  // a directory, say: found but not readable
  return decode(bytes);
}

TextLines TextLines::decode(std::string_view bytes) {
  TextLines lines;
  lines.text_.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\x1a') break;
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;  // CR LF: the LF stays
    lines.text_ += c;
  }
  return lines;
}

std::optional<std::string> TextLines::read_line() {
  if (at_ >= text_.size()) return std::nullopt;
  const std::size_t end = text_.find('\n', at_);
  const std::size_t next = end == std::string::npos ? text_.size() : end + 1;
  std::string line = text_.substr(at_, next - at_);
  at_ = next;
  return line;
}

}  // namespace qpool::disk
