#include "disk/whole_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace qpool::disk {

namespace fs = std::filesystem;

namespace {

WriteFunction& write_function() {
  static WriteFunction function;
  return function;
}

ssize_t write_some(int fd, const void* data, std::size_t size) {
  if (write_function()) return write_function()(fd, data, size);
  return ::write(fd, data, size);
}

}  // namespace

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write_some(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

namespace {

// The rename that replaced a file is made durable by flushing its directory.
void sync_directory(const fs::path& dir) {
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// The new file keeps the permissions the sysop gave the old one.
void keep_mode(int fd, const fs::path& target) {
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) ::fchmod(fd, st.st_mode & 07777);
}

bool write_temp(const fs::path& target, const fs::path& temp, std::string_view bytes) {
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  keep_mode(fd, target);
  const bool ok = write_all(fd, bytes) && ::fsync(fd) == 0;
  return ::close(fd) == 0 && ok;
}

}  // namespace

Replaced replace_file(const fs::path& target, const fs::path& temp, std::string_view bytes) {
  if (!write_temp(target, temp, bytes)) {
    ::unlink(temp.c_str());
    return Replaced::WRITE_FAILED;
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) return Replaced::RENAME_FAILED;
  sync_directory(target.parent_path());
  return Replaced::OK;
}

namespace {

// Opens for appending, creating the file when missing; `created` tells which.
int open_for_append(const fs::path& target, bool& created) {
  int fd = ::open(target.c_str(), O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  created = fd >= 0;
  if (!created && errno == EEXIST) fd = ::open(target.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
  return fd;
}

bool ends_with_line_end(int fd, off_t size) {
  char last = 0;
  return size == 0 || (::pread(fd, &last, 1, size - 1) == 1 && last == '\n');
}

}  // namespace

Appended append_after_line_end(const fs::path& target, std::string_view bytes, bool sync) {
  bool created = false;
  const int fd = open_for_append(target, created);
  if (fd < 0) return Appended::FAILED;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return Appended::FAILED;
  }
  if (!ends_with_line_end(fd, st.st_size)) {
    ::close(fd);
    return Appended::NEEDS_REWRITE;
  }
  bool ok = write_all(fd, bytes) && (!sync || ::fsync(fd) == 0);
  if (!ok && ::ftruncate(fd, st.st_size) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (!ok && created) ::unlink(target.c_str());
  if (ok && created) sync_directory(target.parent_path());
  return ok ? Appended::OK : Appended::FAILED;
}

void set_write_function_for_test(WriteFunction write) { write_function() = std::move(write); }

}  // namespace qpool::disk
