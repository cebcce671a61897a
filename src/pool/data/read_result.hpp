#pragma once
// What a reader of a pool file gives back: the record it read, or why it could not (which file,
// which line, why). The door's routines turn an error into the file error of the routine that
// met it; the sysop's tools report it and go on.
#include <cstddef>
#include <filesystem>
#include <string>
#include <utility>
#include <variant>

namespace qpool {

struct ReadError {
  enum class Kind {
    MISSING,     // no file of that name, in any case
    UNREADABLE,  // found, but it cannot be opened or read (no permission, a directory, a FIFO)
    NO_RECORD,   // read, but it holds nothing of what its reader reads (a schedule without a title)
  };
  Kind kind = Kind::MISSING;
  std::filesystem::path file;  // as found on disk, or the name looked for when it is missing
  std::size_t line = 0;        // the line at fault, from 1; 0 for the file as a whole
  std::string why;

  // "FILE:LINE: why", or "FILE: why" for the file as a whole.
  std::string message() const {
    std::string text = file.filename().string();
    if (line != 0) text += ":" + std::to_string(line);
    return text + ": " + why;
  }
};

template <typename T>
class ReadResult {
 public:
  ReadResult(T value) : held_(std::in_place_index<0>, std::move(value)) {}
  ReadResult(ReadError error) : held_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return held_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& operator*() { return std::get<0>(held_); }
  const T& operator*() const { return std::get<0>(held_); }
  T* operator->() { return &std::get<0>(held_); }
  const T* operator->() const { return &std::get<0>(held_); }
  const ReadError& error() const { return std::get<1>(held_); }

 private:
  std::variant<T, ReadError> held_;
};

// The error of a file found (or not) at `file` that could not be read whole.
inline ReadError file_not_read(const std::filesystem::path& file, bool found) {
  if (!found) return {ReadError::Kind::MISSING, file, 0, "missing"};
  return {ReadError::Kind::UNREADABLE, file, 0, "cannot be read"};
}

}  // namespace qpool
