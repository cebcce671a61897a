#pragma once
// The one way the door reads a file: opened read-only, read whole in one go and closed again, so
// that a file that is there but cannot be read (a directory of that name, a failing disk) is known
// at once and never taken for an empty file.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace qpool::disk {

enum class Read {
  OK,
  NOT_OPENED,  // no such file, no permission, or a directory (no file to DOS)
  FAILED,      // opened, but a read failed
  TOO_BIG,     // more bytes than the reader takes; nothing is read
};

struct FileBytes {
  Read read = Read::NOT_OPENED;
  std::string bytes;
};

inline constexpr std::size_t kAnySize = SIZE_MAX;
// The most a file of the pool may hold. Far beyond any season's files, it keeps a file that is
// not what it should be (a link to a device, a runaway file) from taking the machine's memory.
inline constexpr std::size_t kPoolFileLimit = 64u << 20;

// The file `name` in the directory open on `dir_fd` (AT_FDCWD for a path of its own).
FileBytes read_file_at(int dir_fd, const char* name, std::size_t limit = kAnySize);
FileBytes read_file(const std::filesystem::path& path, std::size_t limit = kAnySize);
// The rest of a file already open on `fd`, from where its position stands; the file stays open.
FileBytes read_open_file(int fd, std::size_t limit = kAnySize);

// A file of the pool: a regular file of at most kPoolFileLimit bytes. Anything else there (a
// FIFO, a device, a socket) is NOT_OPENED, as a directory is, and is never waited on.
FileBytes read_pool_file_at(int dir_fd, const char* name);
// The same read into `bytes`, a buffer the caller keeps from file to file, so that a scan of many
// files allocates once; `bytes` is empty unless the file was read (OK).
Read read_pool_file_into(int dir_fd, const char* name, std::string& bytes);

// The bytes of a file of the pool; nothing when it cannot be opened or read.
std::optional<std::string> read_bytes(const std::filesystem::path& path);

}  // namespace qpool::disk
