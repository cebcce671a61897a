/*
 * Measures a file's end and later restores it, by truncating to a known length or unlinking the
 * file.
 */
#include "disk/file_end.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "disk/file_ops.hpp"
#include "disk/unique_fd.hpp"

namespace qpool::disk {

FileEnd file_end(const std::filesystem::path& path) {
  const UniqueFd fd(ops::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return {errno == ENOENT ? FileEnd::Found::MISSING : FileEnd::Found::UNREADABLE};
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return {FileEnd::Found::UNREADABLE};
  FileEnd end{FileEnd::Found::OK, static_cast<std::uint64_t>(st.st_size)};
  // A 10-byte file is read at offset 9; an empty one has no last byte, and its offset would be -1.
  if (end.length > 0 && ops::pread(fd.get(), &end.last_byte, 1, st.st_size - 1) != 1) {
    return {FileEnd::Found::UNREADABLE};
  }
  return end;
}

bool cut_back(const std::filesystem::path& path, std::uint64_t length) {
  UniqueFd fd(ops::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return errno == ENOENT;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // ftruncate to a greater length would pad the file with zeros: 80 bytes stay 80 when length is
  // 100.
  if (static_cast<std::uint64_t>(st.st_size) <= length) return fd.close();
  const bool cut =
      ops::ftruncate(fd.get(), static_cast<off_t>(length)) == 0 && ops::fsync(fd.get()) == 0;
  // The close comes first so that a failed cut can't short-circuit past it.
  return ops::close(fd.release()) == 0 && cut;
}

bool remove_file(const std::filesystem::path& path) {
  return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

}  // namespace qpool::disk
