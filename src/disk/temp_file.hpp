#pragma once
// The temporary files that new versions of files are written to before a rename puts them in
// place. Each is made afresh under a name no other process can be given ("qpool-XXXXXX.tmp", in
// the folder of the file it will replace), never through a link and never over a file that is
// there: two writers can never share one, whatever becomes of the pool's lock.
#include <filesystem>
#include <optional>
#include <string_view>

#include "disk/unique_fd.hpp"

namespace qpool::disk {

struct TempFile {
  UniqueFd fd;  // open for writing, and locked (flock) while it is written
  std::filesystem::path path;
};

// A new, empty temporary file in `dir` (the current directory when empty), mode 0666 less the
// umask; nothing when none can be made there.
std::optional<TempFile> create_temp_file(const std::filesystem::path& dir);

// Removes the temporary files of `dir` that nobody is writing: what a run that crashed between
// the creation of one and its rename left behind. A writer holds its file's flock until it has
// closed it, so a file that cannot be locked is left alone.
void remove_leftover_temp_files(const std::filesystem::path& dir);

// True for a name create_temp_file gives.
bool is_temp_file_name(std::string_view name);

}  // namespace qpool::disk
