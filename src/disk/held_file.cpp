/*
 * Keeps a file open under an exclusive lock that lives as long as its descriptor. The descriptor
 * is stored only once locked; otherwise the local owner closes it. Reading and writing share one
 * file position, so both rewind first.
 */
#include "disk/held_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "disk/file_ops.hpp"
#include "disk/whole_file.hpp"

namespace qpool::disk {

namespace {

// An exclusive lock on the whole file (from byte 0 to whatever its end), taken without waiting.
bool lock_whole_file(int fd) {
  // Zeroed because open-file-description locks require l_pid to be 0.
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  whole.l_start = 0;
  whole.l_len = 0;
  int result;
  do {
    result = ::fcntl(fd, F_OFD_SETLK, &whole);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

}  // namespace

bool HeldFile::open(const std::filesystem::path& path) {
  UniqueFd fd(ops::open(path.c_str(), O_RDWR | O_CLOEXEC));
  if (!fd || !lock_whole_file(fd.get())) return false;
  fd_ = std::move(fd);
  return true;
}

FileBytes HeldFile::read_whole(std::size_t limit) {
  if (!fd_ || ::lseek(fd_.get(), 0, SEEK_SET) != 0) return FileBytes{Read::FAILED, {}};
  FileBytes file = read_open_file(fd_.get(), limit);
  if (::lseek(fd_.get(), 0, SEEK_SET) != 0) return FileBytes{Read::FAILED, {}};
  return file;
}

bool HeldFile::write_over(std::string_view bytes) {
  if (!fd_) {
    errno = EBADF;
    return false;
  }
  // Nothing shortens the file: 10 bytes written over 12 leave the last 2 standing.
  return ::lseek(fd_.get(), 0, SEEK_SET) == 0 && write_all(fd_.get(), bytes);
}

}  // namespace qpool::disk
