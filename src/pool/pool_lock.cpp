/*
 * Takes and drops an exclusive flock on a lock file in the given directory. The acquire call
 * blocks until the lock is granted and returns nothing, so held_ is what tells success from
 * failure.
 */
#include "pool/pool_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace qpool {

namespace {
constexpr const char* kLockName = "qpool.lck";

int open_lock_file(const std::filesystem::path& dir) {
  const std::filesystem::path path = dir / kLockName;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  // flock needs no write access, so a lock file this user may only read still serves.
  if (fd < 0) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  return fd;
}
}  // namespace

void PoolLock::acquire(const std::filesystem::path& dir) {
  if (held_) return;
  fd_ = open_lock_file(dir);
  if (fd_ < 0) return;
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno != EINTR) {
      release();
      return;
    }
  }
  held_ = true;
}

void PoolLock::release() {
  if (fd_ >= 0) ::close(fd_);  // closing the descriptor drops the lock
  fd_ = -1;
  held_ = false;
}

}  // namespace qpool
