#pragma once
// What the fuzz targets share: a check that stops the run where a property fails, and scratch
// folders on a memory file system where there is one, so that an input's files cost no disk.
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace qpool::fuzz {

inline void check(bool holds) {
  if (!holds) std::abort();
}

// A new empty folder, removed with everything in it when the value goes.
class ScratchDir {
 public:
  ScratchDir() {
    static const std::filesystem::path base = std::filesystem::exists("/dev/shm")
                                                  ? std::filesystem::path("/dev/shm")
                                                  : std::filesystem::temp_directory_path();
    std::string pattern = (base / "qpool-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  std::filesystem::path path;
};

inline void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The input cut at every `mark` into at most `count` parts; parts it lacks are empty.
inline std::vector<std::string> parts_of(std::string_view input, std::string_view mark,
                                         std::size_t count) {
  std::vector<std::string> parts;
  for (std::size_t at = 0; parts.size() < count;) {
    const std::size_t end =
        parts.size() + 1 == count ? std::string_view::npos : input.find(mark, at);
    parts.emplace_back(input.substr(at, end == std::string_view::npos ? end : end - at));
    if (end == std::string_view::npos) break;
    at = end + mark.size();
  }
  parts.resize(count);
  return parts;
}

}  // namespace qpool::fuzz
