#include "disk/append_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "disk/whole_file.hpp"

namespace qpool::disk {

bool AppendFile::open(const std::filesystem::path& path) {
  close();
  fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  struct stat st {};
  if (fd_ >= 0 && ::fstat(fd_, &st) == 0) {
    size_ = st.st_size;
    return true;
  }
  close();
  return false;
}

bool AppendFile::append(std::string_view bytes) {
  if (fd_ < 0) return false;
  if (write_all(fd_, bytes)) {
    size_ += static_cast<off_t>(bytes.size());
    return true;
  }
  if (::ftruncate(fd_, size_) != 0) close();
  return false;
}

void AppendFile::close() {
  if (fd_ < 0) return;
  ::fsync(fd_);
  ::close(fd_);
  fd_ = -1;
}

}  // namespace qpool::disk
