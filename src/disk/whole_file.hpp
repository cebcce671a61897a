#pragma once
// Files written whole or appended to so that a failure leaves them as they were: a replaced file
// is written to a temporary file of its own (see TempFile), flushed to disk and renamed over the
// old one, so that a crash leaves the old file or the new one; an append that fails cuts the file
// back to its old length. Nothing is written through a symbolic link, and a file the sysop
// protected (no write permission for its owner, or one that cannot be opened for writing) is
// never replaced nor appended to, even by a process that could override the protection (root).
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qpool::disk {

enum class Replaced {
  OK,
  WRITE_FAILED,   // the temporary file could not be made or written; nothing changed
  PROTECTED,      // the new text was written but the old file is write-protected; nothing changed
  RENAME_FAILED,  // the new text is whole in the temporary file, the old file is as it was
  SYNC_FAILED,    // the new file is in place, but the system could not make the rename last
};
// Writes `bytes` to a new temporary file in `target`'s folder, flushes it to disk and renames it
// over `target`, which may be missing. The new file keeps the old one's permissions.
Replaced replace_file(const std::filesystem::path& target, std::string_view bytes);

enum class Appended { OK, FAILED, NEEDS_REWRITE };
// Appends `bytes` to `target` (created when missing) in one write and, with `sync`, flushes it; on
// failure the file is cut back to its old length (or removed when this call created it). A file
// whose last byte is no line end gets nothing (NEEDS_REWRITE): the bytes would run into its last
// line. A link at `target`, or a protected file, is FAILED.
Appended append_after_line_end(const std::filesystem::path& target, std::string_view bytes,
                               bool sync = true);

// True when `path` names a file that must not be written: its owner has no write permission or
// it cannot be opened for writing. A missing file is not protected.
bool is_write_protected(const std::filesystem::path& path);

// Writes all of `bytes` (through the seam below); false when the disk refuses part of them.
bool write_all(int fd, std::string_view bytes);
// Cuts a file whose append failed back to `size`; a cut-back that fails too is told on standard
// error, as the file's end then holds part of what was appended: false.
bool cut_back(int fd, off_t size, const std::filesystem::path& path);

// The seam of the tests that make the disk fail: every write of these files goes through it.
using WriteFunction = std::function<ssize_t(int fd, const void* data, std::size_t size)>;
void set_write_function_for_test(WriteFunction write);

}  // namespace qpool::disk
