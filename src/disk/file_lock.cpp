#include "disk/file_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "disk/file_ops.hpp"

namespace qpool::disk {

namespace {

// A lock file the process may not write (another user's) is opened for reading: flock needs
// no more.
UniqueFd open_lock_file(const std::filesystem::path& path) {
  UniqueFd fd(ops::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (fd) return fd;
  const int create_error = errno;
  fd.reset(ops::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  // No lock file, and none can be made: the reason is the creation's (a read-only folder, say).
  if (!fd && errno == ENOENT) errno = create_error;
  return fd;
}

}  // namespace

bool FileLock::acquire(const std::filesystem::path& path, const Waiter& wait, Kind kind) {
  if (held_) return true;
  UniqueFd fd = open_lock_file(path);
  if (!fd) {
    error_ = errno;
    return false;
  }
  const int operation = kind == Kind::SHARED ? LOCK_SH : LOCK_EX;
  while (::flock(fd.get(), operation | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    error_ = errno;
    if (error_ != EWOULDBLOCK || !wait()) return false;
  }
  fd_ = std::move(fd);
  held_ = true;
  error_ = 0;
  return true;
}

void FileLock::release() {
  fd_.reset();
  held_ = false;
}

}  // namespace qpool::disk
