#pragma once
// A file that one program keeps to itself while it works on it: opened for reading and writing,
// locked against other programs, read whole, and written back over from its start at the end.
//
// A DOS program opens such a file with sharing mode deny-all, and no other program can open it
// until it is closed. Linux has no sharing modes: an exclusive fcntl lock on the whole file stands
// in for deny-all. The lock is advisory, so it refuses every program that asks for a lock of its
// own on the file (another node of the door, a BBS that locks its files), though not one that
// opens the file without asking. It is an open-file-description lock: a second opening in this
// same process is refused too, closing some other descriptor of the file leaves it in place, and
// the system drops it with the file's last descriptor, however the process ends.
#include <cstddef>
#include <filesystem>
#include <string_view>

#include "disk/read_file.hpp"
#include "disk/unique_fd.hpp"

namespace qpool::disk {

class HeldFile {
 public:
  // Opens `path` and locks all of it; false when it cannot be opened for reading and writing or
  // another program holds a lock on it (the file is not kept then).
  bool open(const std::filesystem::path& path);
  // The whole file, at most `limit` bytes; the file position is put back at the start.
  FileBytes read_whole(std::size_t limit);
  // Writes `bytes` over the file from its start, in one write; false (errno says why) when the
  // disk refuses any of them.
  bool write_over(std::string_view bytes);
  // Closes the file, and with it the lock.
  void close() { fd_.reset(); }
  bool is_open() const { return static_cast<bool>(fd_); }

 private:
  UniqueFd fd_;
};

}  // namespace qpool::disk
