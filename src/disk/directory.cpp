/*
 * Opens the directory once and resolves each name against that descriptor, so a failed open
 * surfaces only when a read is tried.
 */
#include "disk/directory.hpp"

#include <fcntl.h>

#include "disk/file_ops.hpp"

namespace qpool::disk {

Directory::Directory(const std::filesystem::path& dir)
    : fd_(ops::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}

std::optional<TextFile> Directory::read_lines(const std::string& name) const {
  if (!fd_) return std::nullopt;
  return TextFile::open_at(fd_.get(), name.c_str());
}

Read Directory::read_into(const std::string& name, std::string& bytes) const {
  if (!fd_) {
    // Emptied so that a buffer reused from an earlier read doesn't keep that file's bytes.
    bytes.clear();
    return Read::NOT_OPENED;
  }
  return read_pool_file_into(fd_.get(), name.c_str(), bytes);
}

}  // namespace qpool::disk
