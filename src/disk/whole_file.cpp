#include "disk/whole_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "disk/file_ops.hpp"
#include "disk/temp_file.hpp"
#include "disk/unique_fd.hpp"

namespace qpool::disk {

namespace fs = std::filesystem;

namespace {

WriteFunction& write_function() {
  static WriteFunction function;
  return function;
}

ssize_t write_some(int fd, const void* data, std::size_t size) {
  if (write_function()) return write_function()(fd, data, size);
  return ops::write(fd, data, size);
}

fs::path folder_of(const fs::path& target) {
  return target.has_parent_path() ? target.parent_path() : fs::path(".");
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

bool cut_back(int fd, off_t size, const fs::path& path) {
  if (ops::ftruncate(fd, size) == 0) return true;
  std::fprintf(stderr,
               "qpool: %s could not be cut back to its %lld bytes after a failed write (%s)\n",
               path.c_str(), static_cast<long long>(size), std::strerror(errno));
  return false;
}

namespace {

bool owner_may_write(const struct stat& st) { return (st.st_mode & S_IWUSR) != 0; }

}  // namespace

bool is_write_protected(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return errno != ENOENT;
  if (!owner_may_write(st)) return true;
  // Opened without truncating and closed at once: nothing of the file changes.
  const int fd = ops::open_at(AT_FDCWD, path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return true;
  ::close(fd);
  return false;
}

namespace {

// The new file keeps the permissions the sysop gave the old one.
void keep_mode(int fd, const fs::path& target) {
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) ::fchmod(fd, st.st_mode & 07777);
}

// The temporary file holding `bytes`, flushed to disk; nothing when it could not be written.
std::optional<fs::path> write_temp(const fs::path& target, std::string_view bytes) {
  auto temp = create_temp_file(target.parent_path());
  if (!temp) return std::nullopt;
  keep_mode(temp->fd.get(), target);
  bool ok = write_all(temp->fd.get(), bytes) && ops::fsync(temp->fd.get()) == 0;
  if (ops::close(temp->fd.release()) != 0) ok = false;
  if (ok) return temp->path;
  ::unlink(temp->path.c_str());
  return std::nullopt;
}

}  // namespace

Replaced replace_file(const fs::path& target, std::string_view bytes) {
  // The steps of a copy and a delete in this order: the copy fails first in a folder that takes
  // no new file, the old file's protection after it.
  const auto temp = write_temp(target, bytes);
  if (!temp) return Replaced::WRITE_FAILED;
  if (is_write_protected(target)) {
    ::unlink(temp->c_str());
    return Replaced::PROTECTED;
  }
  // A failed rename leaves the new text in the temporary file: the next save under the lock
  // removes it.
  if (ops::rename(temp->c_str(), target.c_str()) != 0) return Replaced::RENAME_FAILED;
  if (!ops::sync_directory(folder_of(target).c_str())) return Replaced::SYNC_FAILED;
  return Replaced::OK;
}

namespace {

// Opens for appending, creating the file when missing; `created` tells which. A link is never
// followed.
UniqueFd open_for_append(const fs::path& target, bool& created) {
  constexpr int kFlags = O_RDWR | O_APPEND | O_NOFOLLOW | O_CLOEXEC;
  UniqueFd fd(ops::open_at(AT_FDCWD, target.c_str(), kFlags | O_CREAT | O_EXCL, 0666));
  created = bool(fd);
  if (!created && errno == EEXIST) fd.reset(ops::open_at(AT_FDCWD, target.c_str(), kFlags));
  return fd;
}

bool ends_with_line_end(int fd, off_t size) {
  char last = 0;
  return size == 0 || (ops::pread(fd, &last, 1, size - 1) == 1 && last == '\n');
}

}  // namespace

Appended append_after_line_end(const fs::path& target, std::string_view bytes, bool sync) {
  bool created = false;
  UniqueFd fd = open_for_append(target, created);
  if (!fd) return Appended::FAILED;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !owner_may_write(st)) return Appended::FAILED;
  if (!ends_with_line_end(fd.get(), st.st_size)) return Appended::NEEDS_REWRITE;
  bool ok = write_all(fd.get(), bytes) && (!sync || ops::fsync(fd.get()) == 0);
  if (!ok) cut_back(fd.get(), st.st_size, target);
  if (ops::close(fd.release()) != 0) ok = false;
  if (ok && created) ok = ops::sync_directory(folder_of(target).c_str());
  if (!ok && created) ::unlink(target.c_str());
  return ok ? Appended::OK : Appended::FAILED;
}

void set_write_function_for_test(WriteFunction write) { write_function() = std::move(write); }

}  // namespace qpool::disk
