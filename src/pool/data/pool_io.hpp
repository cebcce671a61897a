#pragma once
// How the pool layer meets the disk: pool files found whatever their case, lines read whole in
// DOS text mode, and the player files found during a scan. Files are replaced whole and appended
// to through the platform's disk::replace_file and disk::append_after_line_end.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "disk/directory.hpp"
#include "disk/text_file.hpp"
#include "pool/data/read_result.hpp"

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

// Every line of a text file read whole, each with its LF when it had one; nothing when it cannot
// be opened or read.
std::optional<std::vector<std::string>> read_all_lines(const fs::path& path);

// A pool file read into its lines, with the path it was found at.
struct FileLines {
  fs::path path;
  std::vector<std::string> lines;
};
// The pool file `name` of `dir`, found whatever its case, read into its lines.
ReadResult<FileLines> read_pool_file(const fs::path& dir, std::string_view name);

// A file of `dir` named by a number and a suffix: "12.DAT", "3.usr", "07.usr".
struct NumberedFile {
  std::string name;      // as it stands on disk
  std::uint64_t number;  // the value of its digits, held at UINT32_MAX
  bool door_spelling;    // the digits are the number as the door writes it, no leading zero
};
// The files of `dir` whose names are digits and then `suffix` (in any case), by number; the
// door's spellings before the others of the same number.
std::vector<NumberedFile> numbered_files(const fs::path& dir, std::string_view suffix);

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
    std::string name;  // the file's name on disk (not for MISSING)
  };
  Opened open(unsigned number);
  // The bytes of player file `number` read into `bytes`, a buffer kept for the whole scan: OPEN
  // when it was read. The same look-up as open's.
  Found read(unsigned number, std::string& bytes);
  std::optional<fs::path> find(unsigned number);
  const fs::path& dir() const { return dir_; }

 private:
  void build_index();
  // True when `name` (a player file's name as the door spells it) stands in the directory in any
  // other case.
  bool has_other_spelling(const std::string& name) const;

  fs::path dir_;
  disk::Directory opened_dir_;  // the exact names are opened relative to it
  bool indexed_ = false;
  std::unordered_map<std::string, std::string> index_;  // lower-case name -> name on disk
};

std::string player_file_name(unsigned number);

}  // namespace qpool::pool_io
