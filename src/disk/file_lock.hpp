#pragma once
// An advisory lock that processes sharing a directory take on a lock file of it: a flock, exclusive
// around a read-modify-write of its files (held for milliseconds, never while a program waits for
// a person), or shared by processes that may all run at once but not beside one that holds it
// exclusively. The system drops it when the process ends, however it ends.
#include <filesystem>
#include <functional>

#include "disk/unique_fd.hpp"

namespace qpool::disk {

class FileLock {
 public:
  // Called between two tries while another process holds the lock: it waits a little (the caller
  // owns the clock) and returns false to give up.
  using Waiter = std::function<bool()>;
  enum class Kind { EXCLUSIVE, SHARED };

  FileLock() = default;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Takes the lock on `path` (the lock file, created when missing, never through a link), trying
  // again after each `wait` while another process holds it in a way that keeps this one out. True
  // when the lock is held; false when `wait` gave up or the lock file can be neither created nor
  // opened, and error() says why.
  bool acquire(const std::filesystem::path& path, const Waiter& wait, Kind kind = Kind::EXCLUSIVE);
  void release();
  bool held() const { return held_; }
  // The errno of the last acquire that failed: EWOULDBLOCK when another process held the lock.
  int error() const { return error_; }

 private:
  UniqueFd fd_;  // closing the descriptor drops the lock
  bool held_ = false;
  int error_ = 0;
};

}  // namespace qpool::disk
