#pragma once
// How the pool layer meets the disk: pool files found whatever their case, lines read whole in
// DOS text mode, and the player files found during a scan. Files are replaced whole and appended
// to through the platform's disk::replace_file and disk::append_after_line_end.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "disk/directory.hpp"
#include "disk/text_file.hpp"

namespace qpool::pool_io {

namespace fs = std::filesystem;

// The pool file `name` (the door's lower-case spelling) as it stands on disk whatever its case,
// or, when there is none, the path a new file of that name gets.
fs::path pool_path(const fs::path& dir, std::string_view name);

// The next line read whole, whatever its length, with its LF; nothing at the end of the text.
inline std::optional<std::string> read_whole_line(disk::TextFile& file) {
  return file.read_line(text::LineRules{});
}
// A line without its LF.
std::string_view without_line_end(std::string_view line);
// True for a line that begins with its line end: readers of the pool's line lists stop there.
inline bool is_blank_line(std::string_view line) { return !line.empty() && line[0] == '\n'; }

// Player files during a scan of 0.usr, 1.usr, ...: the exact lower-case name is tried first and
// the directory is listed once, at the first miss, for the names in other cases.
class PlayerFiles {
 public:
  explicit PlayerFiles(fs::path dir);
  PlayerFiles(const PlayerFiles&) = delete;
  PlayerFiles& operator=(const PlayerFiles&) = delete;
  enum class Found { MISSING, UNREADABLE, OPEN };
  struct Opened {
    Found found = Found::MISSING;
    std::optional<disk::TextFile> file;
  };
  Opened open(unsigned number);
  std::optional<fs::path> find(unsigned number);

 private:
  void build_index();

  fs::path dir_;
  disk::Directory opened_dir_;  // the exact names are opened relative to it
  bool indexed_ = false;
  std::unordered_map<std::string, std::string> index_;  // lower-case name -> name on disk
};

std::string player_file_name(unsigned number);

}  // namespace qpool::pool_io
