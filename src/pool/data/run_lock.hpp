#pragma once
// The run lock of a pool's folder: every call of the door holds a shared lock on "qpool.run" there
// from its start to its end, beside the other calls, so that a tool that must have the folder to
// itself (the start of a new season, which moves the season's files away) takes it exclusively,
// never waiting, and knows while it holds it that no call is reading or writing the pool's files.
// The system drops it when the process ends, however it ends.
#include <filesystem>
#include <string_view>

#include "disk/file_lock.hpp"

namespace qpool {

class RunLock {
 public:
  static constexpr std::string_view kFileName = "qpool.run";

  // A call's hold, shared with every other call; false while a tool has the folder to itself
  // (error() is then EWOULDBLOCK) or when the run file can be neither made nor opened.
  bool share(const std::filesystem::path& dir) { return take(dir, disk::FileLock::Kind::SHARED); }
  // The folder to this process alone; false while any call holds its share (EWOULDBLOCK), or when
  // the run file can be neither made nor opened.
  bool take_alone(const std::filesystem::path& dir) {
    return take(dir, disk::FileLock::Kind::EXCLUSIVE);
  }
  void release() { lock_.release(); }
  bool held() const { return lock_.held(); }
  int error() const { return lock_.error(); }

  static std::filesystem::path path_in(const std::filesystem::path& dir) { return dir / kFileName; }

 private:
  bool take(const std::filesystem::path& dir, disk::FileLock::Kind kind) {
    return lock_.acquire(
        path_in(dir), [] { return false; }, kind);
  }

  disk::FileLock lock_;
};

}  // namespace qpool
