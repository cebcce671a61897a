#pragma once
// A directory held open for a run of reads of its files: each file is opened relative to it, so a
// scan of many files in one directory does not walk the directory's path again for every one.
#include <filesystem>
#include <optional>
#include <string>

#include "disk/text_lines.hpp"

namespace qpool::disk {

class Directory {
 public:
  // Opens `dir` (the current directory when empty); when it cannot be opened every read fails.
  explicit Directory(const std::filesystem::path& dir);
  ~Directory();
  Directory(const Directory&) = delete;
  Directory& operator=(const Directory&) = delete;

  // The file `name` of this directory read whole; nothing when it cannot be opened or read.
  std::optional<TextLines> read_lines(const std::string& name) const;

 private:
  int fd_ = -1;
};

}  // namespace qpool::disk
