/*
 * Passes file system calls through one test hook before the system sees them. Each operation asks
 * fails() first: a non-zero answer from the installed function is put in errno and the operation
 * reports failure, while zero or no function lets the real call run. The function and the
 * torn-write switch are process-wide and have no lock, so set them before other threads do file
 * work.
 */
#include "disk/file_ops.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>  // renameat2
#include <utility>

namespace qpool::disk {

namespace {

FileFault& fault() {
  static FileFault function;
  return function;
}

bool& torn_writes() {
  static bool torn = false;
  return torn;
}

// True when the seam fails `op`; errno then holds its error.
bool fails(FileOp op) {
  // Calling an empty std::function would throw, so this test comes first.
  if (!fault()) return false;
  const int error = fault()(op);
  if (error == 0) return false;
  errno = error;
  return true;
}

}  // namespace

void set_file_fault_for_test(FileFault function) { fault() = std::move(function); }

void set_torn_writes_for_test(bool torn) { torn_writes() = torn; }

namespace ops {

int open_at(int dir_fd, const char* name, int flags, mode_t mode) {
  if (fails(FileOp::OPEN)) return -1;
  return ::openat(dir_fd, name, flags, mode);
}

int open(const char* path, int flags, mode_t mode) { return open_at(AT_FDCWD, path, flags, mode); }

ssize_t read(int fd, void* data, std::size_t size) {
  if (fails(FileOp::READ)) return -1;
  return ::read(fd, data, size);
}

ssize_t pread(int fd, void* data, std::size_t size, off_t offset) {
  if (fails(FileOp::READ)) return -1;
  return ::pread(fd, data, size, offset);
}

ssize_t write(int fd, const void* data, std::size_t size) {
  if (fails(FileOp::WRITE)) {
    const int error = errno;
    // With torn writes on, a failed write of 5 bytes still puts 2 on the disk, and one of 1 byte
    // puts none. The real write may change errno, so the hook's error is kept and restored.
    if (torn_writes() && size > 1 && ::write(fd, data, size / 2) < 0) return -1;
    errno = error;
    return -1;
  }
  return ::write(fd, data, size);
}

int fsync(int fd) {
  if (fails(FileOp::FSYNC)) return -1;
  return ::fsync(fd);
}

int close(int fd) {
  if (fails(FileOp::CLOSE)) {
    const int error = errno;
    ::close(fd);  // the descriptor goes all the same
    errno = error;
    return -1;
  }
  return ::close(fd);
}

int ftruncate(int fd, off_t size) {
  if (fails(FileOp::TRUNCATE)) return -1;
  return ::ftruncate(fd, size);
}

int rename(const char* from, const char* to) {
  if (fails(FileOp::RENAME)) return -1;
  return ::rename(from, to);
}

int rename_no_replace(const char* from, const char* to) {
  if (fails(FileOp::RENAME)) return -1;
  // The kernel checks and renames in one step, so no file can appear at the target in between.
  return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

bool sync_directory(const char* dir) {
  if (fails(FileOp::SYNC_DIR)) return false;
  const int fd = ::open(*dir == '\0' ? "." : dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  // The close stands first so that a failed fsync cannot skip it.
  return ::close(fd) == 0 && synced;
}

}  // namespace ops

}  // namespace qpool::disk
