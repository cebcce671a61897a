#pragma once
// The advisory lock that several nodes running the door in one directory take around every
// read-modify-write of the pool's files: an exclusive lock on "qpool.lck" in the pool's directory
// (a disk::FileLock). It is held for the milliseconds a save or a results update takes, never while
// the door waits for a key; the system drops it when the process ends, however it ends. Nothing
// of the pool is written without it (see lock_pool).
#include <filesystem>

#include "disk/file_lock.hpp"

namespace qpool {

class PoolLock {
 public:
  static constexpr const char* kFileName = "qpool.lck";

  // Takes the lock, calling `wait` between tries while another node holds it (see
  // disk::FileLock::acquire); true when it is held.
  bool acquire(const std::filesystem::path& dir, const disk::FileLock::Waiter& wait) {
    return lock_.acquire(dir / kFileName, wait);
  }
  void release() { lock_.release(); }
  bool held() const { return lock_.held(); }
  int error() const { return lock_.error(); }

 private:
  disk::FileLock lock_;
};

}  // namespace qpool
