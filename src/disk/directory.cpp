#include "disk/directory.hpp"

#include <fcntl.h>
#include <unistd.h>

namespace qpool::disk {

Directory::Directory(const std::filesystem::path& dir) {
  fd_ = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

Directory::~Directory() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<TextLines> Directory::read_lines(const std::string& name) const {
  return TextLines::open_at(fd_, name.c_str());
}

}  // namespace qpool::disk
