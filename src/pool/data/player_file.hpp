#pragma once
// The player files 0.usr, 1.usr, ...: line 1 the player's name, then one pick line per period,
// up to the first blank line. Every scan of them (the caller's file, the scoring, the check)
// goes in number order and stops at the first number without a file: files beyond a gap are
// never seen.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "disk/text_file.hpp"
#include "pool/data/line_rules.hpp"
#include "pool/data/pool_io.hpp"
#include "pool/data/read_result.hpp"

namespace qpool {

// The last number a player file may have: a scan goes no further.
inline constexpr unsigned kLastPlayerNumber = 65534;

// A player file read: its lines are taken from the text as far as they are asked for, so that a
// scan for a name reads no more than line 1.
class PlayerFile {
 public:
  PlayerFile(std::string name, disk::TextFile file)
      : name_(std::move(name)), file_(std::move(file)) {}

  // The file's name as it stands on disk.
  const std::string& name() const { return name_; }
  // Line i (from 0) with its LF when it had one; null past the end of the file. What the
  // methods below return stays good until a line past it is read.
  const std::string* line(std::size_t i);
  // Line 1 as read; empty for an empty file.
  const std::string& name_line();
  // The first pick line of `period` (lines 2 on, up to a blank line); null when there is none.
  const std::string* pick_line(int period);
  // Every line of the file.
  const std::vector<std::string>& lines();

 private:
  std::string name_;
  disk::TextFile file_;
  std::vector<std::string> lines_;  // the lines read so far
  bool at_end_ = false;
};

// The player file `number` of a scan; MISSING when there is none.
ReadResult<PlayerFile> read_player_file(pool_io::PlayerFiles& files, unsigned number);
// The player file named `name` in `dir`, found whatever its case.
ReadResult<PlayerFile> read_player_file(const std::filesystem::path& dir, std::string_view name);

struct PlayerScanEnd {
  enum class How {
    GAP,        // `number` has no file: the scan ends there, and a new player gets that number
    STOPPED,    // the visit of `number` ended the scan
    ALL_TAKEN,  // every number up to kLastPlayerNumber has a file
  };
  How how;
  unsigned number;
};

// Scans the player files of `dir` from `from` in number order: `visit(number, file)` is given
// each file read (a ReadResult<PlayerFile>&), or the error of one that cannot be read, and
// returns false to end the scan.
template <typename Visit>
PlayerScanEnd scan_player_files(const std::filesystem::path& dir, unsigned from, Visit&& visit) {
  pool_io::PlayerFiles files(dir);
  for (unsigned n = from; n <= kLastPlayerNumber; ++n) {
    ReadResult<PlayerFile> file = read_player_file(files, n);
    if (!file && file.error().kind == ReadError::Kind::MISSING) {
      return {PlayerScanEnd::How::GAP, n};
    }
    if (!visit(n, file)) return {PlayerScanEnd::How::STOPPED, n};
  }
  return {PlayerScanEnd::How::ALL_TAKEN, kLastPlayerNumber + 1};
}

}  // namespace qpool
