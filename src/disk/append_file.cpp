/*
 * Tracks in size_ where the last whole record ends, so that append can cut a partial write back to
 * that point.
 */
#include "disk/append_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include "disk/file_ops.hpp"
#include "disk/whole_file.hpp"

namespace qpool::disk {

bool AppendFile::open(const std::filesystem::path& path) {
  close();
  fd_.reset(ops::open_at(AT_FDCWD, path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  // The owner's write bit is tested as well because root can open a read-only file for writing.
  if (fd_ && ::fstat(fd_.get(), &st) == 0 && (st.st_mode & S_IWUSR) != 0) {
    path_ = path;
    size_ = st.st_size;
    return true;
  }
  fd_.reset();
  return false;
}

bool AppendFile::append(std::string_view bytes) {
  if (!fd_) return false;
  if (write_all(fd_.get(), bytes)) {
    size_ += static_cast<off_t>(bytes.size());
    return true;
  }
  // Nothing more goes after a part of a record that stays.
  if (!cut_back(fd_.get(), size_, path_)) close();
  return false;
}

bool AppendFile::close() {
  if (!fd_) return true;
  // The close runs even after a failed flush, so the descriptor is given up either way.
  const bool synced = ops::fsync(fd_.get()) == 0;
  const bool closed = ops::close(fd_.release()) == 0;
  return synced && closed;
}

}  // namespace qpool::disk
