#pragma once
// Where a file ends, and putting its end back: what undoing a run of appends needs. An append
// that was cut short is undone by cutting the file back to the length it had before; a file the
// appends created is removed.
#include <cstdint>
#include <filesystem>

namespace qpool::disk {

struct FileEnd {
  enum class Found { MISSING, UNREADABLE, OK };
  Found found = Found::MISSING;
  std::uint64_t length = 0;
  char last_byte = '\0';  // of a file that is not empty

  // True when bytes appended would start a line of their own.
  bool at_line_start() const { return length == 0 || last_byte == '\n'; }
};
// How the file `path` ends now. A directory, or a file that cannot be read, is UNREADABLE.
FileEnd file_end(const std::filesystem::path& path);

// Cuts the file `path` back to `length` and flushes it, without following a symbolic link there.
// A file already that short, or no longer there, is left alone: something else changed it, and
// no byte that was not appended goes. False when the file cannot be cut.
bool cut_back(const std::filesystem::path& path, std::uint64_t length);

// Removes the file `path` (a link there, not what it names); true when it is gone.
bool remove_file(const std::filesystem::path& path);

}  // namespace qpool::disk
