#pragma once
// The advisory lock that several nodes running the door in one directory take around every
// read-modify-write of the pool's files: an exclusive flock on "qpool.lck" in the pool's
// directory. It is held for the milliseconds a save or a results update takes, never while the
// door waits for a key; the system drops it when the process ends, however it ends.
#include <filesystem>

namespace qpool {

class PoolLock {
 public:
  PoolLock() = default;
  PoolLock(const PoolLock&) = delete;
  PoolLock& operator=(const PoolLock&) = delete;
  ~PoolLock() { release(); }

  // Waits (blocked, no CPU) until no other node holds the lock. When the lock file can be neither
  // created nor opened (a read-only directory without one) the door goes on unlocked: every write
  // there fails and takes its error path anyway.
  void acquire(const std::filesystem::path& dir);
  void release();
  bool held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

}  // namespace qpool
