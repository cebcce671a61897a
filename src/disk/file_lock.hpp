#pragma once
// An advisory lock that processes sharing a directory take around a read-modify-write of its
// files: an exclusive flock on a lock file. It is meant to be held for milliseconds, never while a
// program waits for a person; the system drops it when the process ends, however it ends.
#include <chrono>
#include <filesystem>

namespace qpool::disk {

class FileLock {
 public:
  FileLock() = default;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock() { release(); }

  // Waits until no other process holds the lock on `path` (the lock file, created when missing),
  // checking again after 1, 2, 4, then every 10 ms. A holder keeps it for milliseconds; one that
  // has held it for `patience` is hung, and the caller goes on without it rather than hang too.
  // When the lock file can be neither created nor opened (a read-only directory without one) the
  // caller goes on unlocked too: every write there fails and takes its error path anyway.
  void acquire(const std::filesystem::path& path,
               std::chrono::milliseconds patience = std::chrono::seconds(10));
  void release();
  bool held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

}  // namespace qpool::disk
