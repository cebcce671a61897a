#pragma once
// The advisory lock that several nodes running the door in one directory take around every
// read-modify-write of the pool's files: an exclusive lock on "qpool.lck" in the pool's directory
// (a disk::FileLock). It is held for the milliseconds a save or a results update takes, never while
// the door waits for a key; the system drops it when the process ends, however it ends.
#include <chrono>
#include <filesystem>

#include "disk/file_lock.hpp"

namespace qpool {

class PoolLock {
 public:
  // Waits until no other node holds the lock. A node holds it for milliseconds; one that has held
  // it for `patience` is hung, and the door goes on without it rather than hang a caller who
  // cannot even hang up meanwhile. When the lock file can be neither created nor opened (a
  // read-only directory without one) the door goes on unlocked too: every write there fails and
  // takes its error path anyway.
  void acquire(const std::filesystem::path& dir,
               std::chrono::milliseconds patience = std::chrono::seconds(10)) {
    lock_.acquire(dir / "qpool.lck", patience);
  }
  void release() { lock_.release(); }
  bool held() const { return lock_.held(); }

 private:
  disk::FileLock lock_;
};

}  // namespace qpool
