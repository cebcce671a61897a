#pragma once
// A text file held open for a run of appends (the records of one update, say), so that each
// record costs one write; a failed write cuts the file back to where that record began. As every
// append of the disk layer, it never follows a link and never writes a protected file.
#include <sys/types.h>

#include <filesystem>
#include <string_view>

#include "disk/unique_fd.hpp"

namespace qpool::disk {

class AppendFile {
 public:
  AppendFile() = default;
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;
  ~AppendFile() { close(); }

  // Opens an existing file for appending; false when it cannot be opened, is a link or is
  // write-protected.
  bool open(const std::filesystem::path& path);
  bool is_open() const { return bool(fd_); }
  bool append(std::string_view bytes);
  // Flushes the file to disk and closes it; false when the flush or the close failed (the
  // appends may then not be on disk).
  bool close();

 private:
  UniqueFd fd_;
  std::filesystem::path path_;
  off_t size_ = 0;
};

}  // namespace qpool::disk
