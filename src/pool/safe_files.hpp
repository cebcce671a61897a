#pragma once
// How the pool layer meets the disk: pool files found whatever their case, lines read whole in
// DOS text mode, files replaced whole (temporary file, flushed to disk, renamed over the old one)
// so that a crash leaves the old file or the new one, and appends that leave a file as it was
// when they fail.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "door/platform/text_file.hpp"

namespace qpool::pool_io {

namespace fs = std::filesystem;

// The pool file `name` (the door's lower-case spelling) as it stands on disk whatever its case,
// or, when there is none, the path a new file of that name gets.
fs::path pool_path(const fs::path& dir, std::string_view name);

// The next line read whole, whatever its length, with its LF; nothing at the end of the text.
std::optional<std::string> read_whole_line(pc::TextFile& file);

// A small text file read in one go, its lines given out whole by the rules of pc::TextFile (CR LF
// is one line end, a lone CR stays, 1Ah ends the text). The scans of thousands of player files
// read them this way: one open, one read, one close each.
class TextLines {
 public:
  static std::optional<TextLines> open(const fs::path& path);
  static std::optional<TextLines> open_at(int dir_fd, const char* name);
  static TextLines decode(std::string_view bytes);
  std::optional<std::string> read_line();

 private:
  std::string text_;
  std::size_t at_ = 0;
};
inline std::optional<std::string> read_whole_line(TextLines& file) { return file.read_line(); }
// A line without its LF.
std::string_view without_line_end(std::string_view line);
// True for a line that begins with its line end: readers of the pool's line lists stop there.
inline bool is_blank_line(std::string_view line) { return !line.empty() && line[0] == '\n'; }

enum class Replaced { OK, WRITE_FAILED, RENAME_FAILED };
// Writes `bytes` to `temp` (same directory), flushes it to disk and renames it over `target`.
// When the write fails the temporary file is removed and `target` is untouched.
Replaced replace_file(const fs::path& target, const fs::path& temp, std::string_view bytes);
enum class Appended { OK, FAILED, NEEDS_REWRITE };
// Appends `bytes` to `target` (created when missing) in one write and, with `sync`, flushes it; on
// failure the file is cut back to its old length (or removed when this call created it). A file
// whose last byte is no line end gets nothing (NEEDS_REWRITE): the bytes would run into its last
// line.
Appended append_after_line_end(const fs::path& target, std::string_view bytes, bool sync = true);
// Flushes a file to disk.
void sync_file(const fs::path& path);
// The bytes of a file; nothing when it cannot be read.
std::optional<std::string> read_bytes(const fs::path& path);

// Player files during a scan of 0.usr, 1.usr, ...: the exact lower-case name is tried first and
// the directory is listed once, at the first miss, for the names in other cases.
class PlayerFiles {
 public:
  explicit PlayerFiles(fs::path dir);
  ~PlayerFiles();
  PlayerFiles(const PlayerFiles&) = delete;
  PlayerFiles& operator=(const PlayerFiles&) = delete;
  enum class Found { MISSING, UNREADABLE, OPEN };
  struct Opened {
    Found found = Found::MISSING;
    std::optional<TextLines> file;
  };
  Opened open(unsigned number);
  std::optional<fs::path> find(unsigned number);

 private:
  void build_index();

  fs::path dir_;
  int dir_fd_ = -1;
  bool indexed_ = false;
  std::unordered_map<std::string, std::string> index_;  // lower-case name -> name on disk
};

std::string player_file_name(unsigned number);

// Writes all of `bytes` (through the seam below); false when the disk refuses part of them.
bool write_all(int fd, std::string_view bytes);

// The seam of the tests that make the disk fail: every write of this layer goes through it.
using WriteFunction = std::function<ssize_t(int fd, const void* data, std::size_t size)>;
void set_write_function_for_test(WriteFunction write);

}  // namespace qpool::pool_io
