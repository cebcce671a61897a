#pragma once
// A directory held open for a run of reads of its files: each file is opened relative to it, so a
// scan of many files in one directory does not walk the directory's path again for every one.
#include <filesystem>
#include <optional>
#include <string>

#include "disk/read_file.hpp"
#include "disk/text_file.hpp"
#include "disk/unique_fd.hpp"

namespace qpool::disk {

class Directory {
 public:
  // Opens `dir` (the current directory when empty); when it cannot be opened every read fails.
  explicit Directory(const std::filesystem::path& dir);

  // The file `name` of this directory read whole; nothing when it cannot be opened or read.
  std::optional<TextFile> read_lines(const std::string& name) const;
  // The bytes of the file `name` of this directory (see read_pool_file_into).
  Read read_into(const std::string& name, std::string& bytes) const;

 private:
  UniqueFd fd_;
};

}  // namespace qpool::disk
