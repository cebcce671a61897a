#pragma once
// Files written whole or appended to so that a failure leaves them as they were: a replaced file
// is written to a temporary file, flushed to disk and renamed over the old one, so that a crash
// leaves the old file or the new one; an append that fails cuts the file back to its old length.
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qpool::disk {

enum class Replaced { OK, WRITE_FAILED, RENAME_FAILED };
// Writes `bytes` to `temp` (same directory), flushes it to disk and renames it over `target`.
// When the write fails the temporary file is removed and `target` is untouched.
Replaced replace_file(const std::filesystem::path& target, const std::filesystem::path& temp,
                      std::string_view bytes);
enum class Appended { OK, FAILED, NEEDS_REWRITE };
// Appends `bytes` to `target` (created when missing) in one write and, with `sync`, flushes it; on
// failure the file is cut back to its old length (or removed when this call created it). A file
// whose last byte is no line end gets nothing (NEEDS_REWRITE): the bytes would run into its last
// line.
Appended append_after_line_end(const std::filesystem::path& target, std::string_view bytes,
                               bool sync = true);

// Writes all of `bytes` (through the seam below); false when the disk refuses part of them.
bool write_all(int fd, std::string_view bytes);

// The seam of the tests that make the disk fail: every write of these files goes through it.
using WriteFunction = std::function<ssize_t(int fd, const void* data, std::size_t size)>;
void set_write_function_for_test(WriteFunction write);

}  // namespace qpool::disk
