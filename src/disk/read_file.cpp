#include "disk/read_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "disk/file_ops.hpp"
#include "disk/unique_fd.hpp"

namespace qpool::disk {

namespace {

constexpr std::size_t kLeastChunk = 4096;

UniqueFd open_for_reading(int dir_fd, const char* name) {
  // A read leaves the access times alone where the system lets it (the file's owner): a scan of
  // thousands of player files then writes nothing.
  // Never blocking: a FIFO without a writer opens at once (and reads as empty, or is refused).
  int fd = ops::open_at(dir_fd, name, O_RDONLY | O_CLOEXEC | O_NOATIME | O_NONBLOCK);
  if (fd < 0 && errno == EPERM) fd = ops::open_at(dir_fd, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  return UniqueFd(fd);
}

// Reads to the end of the file into `bytes`: FAILED when a read fails, TOO_BIG past `limit`.
Read read_all(int fd, const struct stat& st, std::size_t limit, std::string& bytes) {
  const bool regular = S_ISREG(st.st_mode);
  const auto size = static_cast<std::size_t>(std::max<off_t>(st.st_size, 0));
  std::size_t got = 0;
  // One byte more than the file holds, so that its end shows in the same read.
  bytes.resize(regular ? size + 1 : kLeastChunk);
  for (;;) {
    if (got == bytes.size()) bytes.resize(std::max(bytes.size() * 2, kLeastChunk));
    const std::size_t asked = bytes.size() - got;
    const ssize_t n = ops::read(fd, bytes.data() + got, asked);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Read::FAILED;
    got += static_cast<std::size_t>(n);
    if (got > limit) return Read::TOO_BIG;
    // A regular file that gave all it had when opened, and less than was asked, is at its end: a
    // small file costs one read.
    if (n == 0 || (regular && static_cast<std::size_t>(n) < asked && got >= size)) break;
  }
  bytes.resize(got);
  return Read::OK;
}

}  // namespace

FileBytes read_open_file(int fd, std::size_t limit) {
  FileBytes file;
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) return file;
  if (S_ISREG(st.st_mode) && static_cast<std::uintmax_t>(st.st_size) > limit) {
    file.read = Read::TOO_BIG;
    return file;
  }
  file.read = read_all(fd, st, limit, file.bytes);
  if (file.read != Read::OK) file.bytes.clear();
  return file;
}

FileBytes read_file_at(int dir_fd, const char* name, std::size_t limit) {
  const UniqueFd fd = open_for_reading(dir_fd, name);
  return read_open_file(fd.get(), limit);
}

FileBytes read_file(const std::filesystem::path& path, std::size_t limit) {
  return read_file_at(AT_FDCWD, path.c_str(), limit);
}

FileBytes read_pool_file_at(int dir_fd, const char* name) {
  FileBytes file;
  file.read = read_pool_file_into(dir_fd, name, file.bytes);
  return file;
}

Read read_pool_file_into(int dir_fd, const char* name, std::string& bytes) {
  bytes.clear();
  const UniqueFd fd = open_for_reading(dir_fd, name);
  // One look at the file tells both its kind and its size.
  struct stat st {};
  if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return Read::NOT_OPENED;
  if (static_cast<std::uintmax_t>(st.st_size) > kPoolFileLimit) return Read::TOO_BIG;
  const Read read = read_all(fd.get(), st, kPoolFileLimit, bytes);
  if (read != Read::OK) bytes.clear();
  return read;
}

std::optional<std::string> read_bytes(const std::filesystem::path& path) {
  FileBytes file = read_pool_file_at(AT_FDCWD, path.c_str());
  if (file.read != Read::OK) return std::nullopt;
  return std::move(file.bytes);
}

}  // namespace qpool::disk
