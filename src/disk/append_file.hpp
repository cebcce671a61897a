#pragma once
// A text file held open for a run of appends (the records of one update, say), so that each
// record costs one write; a failed write cuts the file back to where that record began.
#include <sys/types.h>

#include <filesystem>
#include <string_view>

namespace qpool::disk {

class AppendFile {
 public:
  AppendFile() = default;
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;
  ~AppendFile() { close(); }

  // Opens an existing file for appending; false when it cannot be opened.
  bool open(const std::filesystem::path& path);
  bool is_open() const { return fd_ >= 0; }
  bool append(std::string_view bytes);
  // Flushes the file to disk and closes it.
  void close();

 private:
  int fd_ = -1;
  off_t size_ = 0;
};

}  // namespace qpool::disk
