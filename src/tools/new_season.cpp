// A new season, made so that it can be cut off anywhere (killed, a full disk, a crash) without a
// file being lost, and finished by the next run:
//
//   1. qpool.season, written whole (temporary file, flush, rename), names the season-N/ being
//      made. From then on every run finishes that season before anything else.
//   2. season-N.new/ is made, and POOL.CFG is copied into it as it stands.
//   3. POOL.CFG says L, its period and other lines as they were: should the run be cut off from
//      here, callers meet a locked door rather than a season half put away.
//   4. The season's files are moved in one at a time, each by a rename that never puts a file in
//      place of another, so each stands in the pool's folder or in season-N.new/, whole; a copy
//      of TOP_PICK.FIL is written beside them.
//   5. season-N.new/ is renamed season-N/.
//   6. POOL.CFG is written whole at L, period 1, its other lines taken byte for byte from the
//      copy of step 2.
//   7. qpool.season is removed.
//
// Every step is one a later run may take again: it is skipped when done (a folder there, a copy
// there) or gives the same result (POOL.CFG's texts come from the copy). A move that finds a file
// of the same name in season-N.new/ (the sysop put a new one in the pool meanwhile) stops the run
// and says which two.
#include "tools/new_season.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <ostream>
#include <system_error>

#include "disk/file_ops.hpp"
#include "disk/files.hpp"
#include "disk/read_file.hpp"
#include "disk/temp_file.hpp"
#include "disk/whole_file.hpp"
#include "pool/data/journal_heading.hpp"
#include "pool/data/pool_config_file.hpp"
#include "pool/data/pool_io.hpp"
#include "pool/data/run_lock.hpp"
#include "pool/data/top_pick_list.hpp"
#include "pool/data/win_file.hpp"
#include "text/decimal.hpp"
#include "text/letter_case.hpp"
#include "tools/pool_folder.hpp"
#include "tools/subcommand.hpp"

namespace qpool::tools {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kRecordHeading = "QPOOL NEW SEASON";
constexpr std::string_view kBuilding = ".new";
constexpr std::string_view kJournal = kJournalFileName;
constexpr std::string_view kHoldFile = "hold.fil";
// No pool sees this many seasons; the search for a free number stops there.
constexpr int kMostSeasons = 9999;

// A step's failure: what went wrong, for the sysop; nothing when it went well.
using Failure = std::optional<std::string>;

std::string system_error_text(int error) { return std::strerror(error); }

bool exists_any_case(const fs::path& dir, std::string_view name) {
  return disk::find_any_case(dir, name).has_value();
}

// ---- What must hold before a season is put away ----------------------------------------------

std::string run_lock_refusal(const RunLock& lock) {
  if (lock.error() == EWOULDBLOCK) {
    return "a call is running in this pool (it holds " + std::string(RunLock::kFileName) +
           "): run new-season when no node is in the door";
  }
  return "the run lock " + std::string(RunLock::kFileName) + " cannot be had (" +
         system_error_text(lock.error()) + "), so nothing tells whether a call is running";
}

// The door takes back an update of the period POOL.CFG still holds; a journal of an earlier
// period is of an update that finished (killed between opening the next period and removing its
// journal) and the door passes it over, so it does not hold the season back. A journal that
// cannot be read counts as unfinished.
bool journal_unfinished(const fs::path& dir, int current_period) {
  const std::optional<fs::path> path = disk::find_any_case(dir, kJournal);
  if (!path) return false;
  const std::optional<std::string> text = disk::read_bytes(*path);
  const std::optional<int> period = text ? journal_period(*text) : std::nullopt;
  return !period || *period >= current_period;
}

Failure state_refusal(const fs::path& dir) {
  const ReadResult<PoolConfig> config = read_pool_config(dir);
  if (!config && config.error().kind == ReadError::Kind::MISSING) {
    return "there is no POOL.CFG: this folder holds no pool";
  }
  if (!config) return "POOL.CFG cannot be read";
  const char status = config->status_letter();
  if (status != 'C' && status != 'L') {
    return "POOL.CFG's status is " +
           (status == '\0' ? std::string("empty") : std::string(1, status)) +
           ": a new season starts once the season is over (C) or the door is locked (L)";
  }
  if (journal_unfinished(dir, config->current_period)) {
    return std::string(kJournal) +
           " holds a results update that did not finish: let the updater run the update again "
           "first";
  }
  if (exists_any_case(dir, kHoldFile)) {
    return "HOLD.FIL is there, left by a save of a player's picks that did not finish, and may "
           "hold that player's only copy: put it back as the player file it belongs to, or "
           "remove it";
  }
  if (disk::is_write_protected(pool_io::pool_path(dir, kPoolConfigName))) {
    return "POOL.CFG is write-protected, and a new season rewrites it";
  }
  return std::nullopt;
}

// ---- The record of a new season under way ----------------------------------------------------

std::string record_text(int season) {
  return std::string(kRecordHeading) + "\r\n" + season_folder_name(season) + "\r\n";
}

// The season the record names: 0 when there is no record, -1 when it is not one.
int recorded_season(const fs::path& dir) {
  const disk::FileBytes read = disk::read_file(dir / kNewSeasonRecord);
  if (read.read == disk::Read::NOT_OPENED &&
      !fs::exists(fs::symlink_status(dir / kNewSeasonRecord)))
    return 0;
  const std::string expected_start = std::string(kRecordHeading) + "\r\nseason-";
  if (read.read != disk::Read::OK || !read.bytes.starts_with(expected_start)) return -1;
  const int season =
      text::leading_decimal(std::string_view(read.bytes).substr(expected_start.size()));
  return season >= 1 && read.bytes == record_text(season) ? season : -1;
}

Failure written(const fs::path& target, std::string_view bytes, std::string_view what) {
  switch (disk::replace_file(target, bytes)) {
    case disk::Replaced::OK:
      return std::nullopt;
    case disk::Replaced::PROTECTED:
      return std::string(what) + " is write-protected";
    case disk::Replaced::SYNC_FAILED:
      return std::string(what) + " was written, but the system could not make it last";
    case disk::Replaced::WRITE_FAILED:
    case disk::Replaced::RENAME_FAILED:
      break;
  }
  return std::string(what) + " cannot be written";
}

int next_free_season(const fs::path& dir) {
  for (int n = 1; n < kMostSeasons; ++n) {
    const std::string name = season_folder_name(n);
    if (!exists_any_case(dir, name) && !exists_any_case(dir, name + std::string(kBuilding))) {
      return n;
    }
  }
  return kMostSeasons;
}

// ---- The steps ---------------------------------------------------------------------------------

// A file of the pool copied whole into `to`, under the name it has on disk.
Failure copied(const fs::path& from, const fs::path& to) {
  const std::optional<std::string> bytes = disk::read_bytes(from);
  if (!bytes) return from.filename().string() + " cannot be read";
  return written(to / from.filename(), *bytes, (to.filename() / from.filename()).string());
}

// POOL.CFG's lines as they stand on disk, each with its own line end (CR LF, LF, or none).
std::vector<std::string> raw_lines(std::string_view bytes) {
  std::vector<std::string> lines;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    const std::size_t size = end == std::string_view::npos ? bytes.size() : end + 1;
    lines.emplace_back(bytes.substr(0, size));
    bytes.remove_prefix(size);
  }
  return lines;
}

// The copy of POOL.CFG as the season left it, in season-N.new/ or season-N/.
std::optional<std::vector<std::string>> season_config(const fs::path& season) {
  const auto path = disk::find_any_case(season, kPoolConfigName);
  if (!path) return std::nullopt;
  const std::optional<std::string> bytes = disk::read_bytes(*path);
  if (!bytes) return std::nullopt;
  return raw_lines(*bytes);
}

std::string line_end_of(const std::string& line) {
  if (line.ends_with("\r\n")) return "\r\n";
  return line.ends_with("\n") ? "\n" : "\r\n";
}

// POOL.CFG written whole, keeping its owner. Run by root (a sysop's slip), a new season would
// otherwise leave it root's, and the door, run as the BBS's user, could no longer rewrite it at
// the next results update. Only root may give a file away, and only root needs to: another user's
// try fails, and the file keeps the mode it had, group write included.
Failure config_replaced(const fs::path& target, const std::string& text) {
  struct stat before {};
  const bool had = ::stat(target.c_str(), &before) == 0;
  if (Failure f = written(target, text, "POOL.CFG")) return f;
  if (had && ::chown(target.c_str(), before.st_uid, before.st_gid) != 0) {
    // Not root: the file is this user's now, as any file it writes.
  }
  return std::nullopt;
}

// POOL.CFG with `status` and, when given, `period` in place of its first two lines, the others
// byte for byte as the season's copy holds them.
Failure config_written(const fs::path& dir, const fs::path& season, std::string_view status,
                       std::optional<std::string_view> period) {
  const auto lines = season_config(season);
  if (!lines || lines->empty()) {
    return "the copy of POOL.CFG in " + season.filename().string() + " cannot be read";
  }
  const std::string end = line_end_of(lines->front());
  std::string text = std::string(status) + end;
  for (std::size_t i = 1; i < lines->size(); ++i) {
    text += (i == 1 && period) ? std::string(*period) + line_end_of((*lines)[1]) : (*lines)[i];
  }
  if (period && lines->size() < 2) text += std::string(*period) + end;
  return config_replaced(pool_io::pool_path(dir, kPoolConfigName), text);
}

// The names of the season's own files in the pool's folder: the schedules, the player files and
// WIN.FIL, in any case, as the door finds them; and the journal of the season's last update when
// it was left behind (one that did not finish has stopped the new season before this), so that
// the new season's POOL.CFG never meets it.
std::vector<std::string> season_file_names(const fs::path& dir) {
  std::vector<std::string> names;
  for (std::string_view suffix : {".DAT", ".usr"}) {
    for (const pool_io::NumberedFile& file : pool_io::numbered_files(dir, suffix)) {
      names.push_back(file.name);
    }
  }
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (text::equal_without_case(name, kWinFileName) || text::equal_without_case(name, kJournal)) {
      names.push_back(name);
    }
  }
  return names;
}

Failure moved(const fs::path& dir, const std::string& name, const fs::path& building) {
  const fs::path from = dir / name, to = building / name;
  if (disk::ops::rename_no_replace(from.c_str(), to.c_str()) == 0) return std::nullopt;
  if (errno == EEXIST) {
    return "both " + name + " and " + (building.filename() / name).string() +
           " exist, and one would be lost: move one of them out of the way and run new-season "
           "again";
  }
  return name + " cannot be moved into " + building.filename().string() + " (" +
         system_error_text(errno) + ")";
}

Failure synced(const fs::path& dir) {
  if (disk::ops::sync_directory(dir.c_str())) return std::nullopt;
  return "the folder " + dir.string() + " cannot be flushed to disk (" + system_error_text(errno) +
         ")";
}

// Steps 2 to 4: season-N.new/ holding the season, POOL.CFG at L meanwhile.
Failure built(const fs::path& dir, const fs::path& building) {
  std::error_code ec;
  if (!fs::is_directory(building) && !fs::create_directory(building, ec)) {
    return "the folder " + building.filename().string() + " cannot be made (" + ec.message() + ")";
  }
  if (!disk::find_any_case(building, kPoolConfigName)) {
    if (Failure f = copied(pool_io::pool_path(dir, kPoolConfigName), building)) return f;
  }
  if (Failure f = config_written(dir, building, "L", std::nullopt)) return f;
  for (const std::string& name : season_file_names(dir)) {
    if (Failure f = moved(dir, name, building)) return f;
  }
  if (const auto top_picks = disk::find_any_case(dir, kTopPickFileName)) {
    if (Failure f = copied(*top_picks, building)) return f;
  }
  disk::remove_leftover_temp_files(building);
  if (Failure f = synced(building)) return f;
  return synced(dir);
}

// Steps 2 to 7 for the season the record names.
Failure finished(const fs::path& dir, int season) {
  const fs::path made = dir / season_folder_name(season);
  const fs::path building = dir / (season_folder_name(season) + std::string(kBuilding));
  // What a run cut off in the middle of writing a file left of it.
  disk::remove_leftover_temp_files(dir);
  if (!fs::is_directory(made)) {
    if (Failure f = built(dir, building)) return f;
    if (disk::ops::rename_no_replace(building.c_str(), made.c_str()) != 0) {
      return building.filename().string() + " cannot be renamed " + made.filename().string() +
             " (" + system_error_text(errno) + ")";
    }
    if (Failure f = synced(dir)) return f;
  }
  if (Failure f = config_written(dir, made, "L", "1")) return f;
  std::error_code ec;
  if (!fs::remove(dir / kNewSeasonRecord, ec) && ec) {
    return std::string(kNewSeasonRecord) + " cannot be removed (" + ec.message() + ")";
  }
  return synced(dir);
}

// ---- What the sysop is told ----------------------------------------------------------------

std::string counted(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::string done_message(const fs::path& dir, int season) {
  const fs::path made = dir / season_folder_name(season);
  std::string put_away =
      counted(pool_io::numbered_files(made, ".DAT").size(), "schedule", "schedules") + ", " +
      counted(pool_io::numbered_files(made, ".usr").size(), "player file", "player files");
  if (exists_any_case(made, kWinFileName)) put_away += ", WIN.FIL";
  if (exists_any_case(made, kTopPickFileName)) put_away += ", a copy of TOP_PICK.FIL";
  return "this season is put away in " + (made / "").lexically_normal().string() + " (" + put_away +
         " and POOL.CFG as it stood). POOL.CFG now says L, period 1: put the new "
         "season's schedules in, then set its first line to U to open the pool.";
}

NewSeasonResult refused(std::string why) { return {kExitRefused, std::move(why)}; }

// Said when no period has been scored; `next` is the number the season would have had.
std::string nothing_to_put_away(int next) {
  std::string why =
      "no period of this season has been scored (there is no WIN.FIL): there is no season to put "
      "away";
  if (next > 1) why += " (the last one put away is in " + season_folder_name(next - 1) + "/)";
  return why;
}

}  // namespace

std::string season_folder_name(int number) { return "season-" + std::to_string(number); }

NewSeasonResult start_new_season(const fs::path& dir) {
  RunLock lock;
  if (!lock.take_alone(dir)) return refused(run_lock_refusal(lock));
  int season = recorded_season(dir);
  if (season < 0) {
    return refused(std::string(kNewSeasonRecord) +
                   " is not the record of a new season: remove it if no new season is being "
                   "made, and run new-season again");
  }
  if (Failure why = state_refusal(dir)) return refused(*why);
  const bool resumed = season > 0;
  if (!resumed) {
    season = next_free_season(dir);
    if (!exists_any_case(dir, kWinFileName)) return refused(nothing_to_put_away(season));
    if (Failure f = written(dir / kNewSeasonRecord, record_text(season), kNewSeasonRecord)) {
      return refused(*f);
    }
  }
  if (Failure f = finished(dir, season)) {
    return refused(*f + ". Nothing is lost: once that is mended, new-season finishes " +
                   season_folder_name(season) + ".");
  }
  const std::string message = done_message(dir, season);
  return {kExitDone, resumed ? "finished the new season cut off before; " + message : message};
}

int new_season_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  static constexpr Subcommand kNewSeason{"new-season", kNewSeasonArguments, "", nullptr};
  int code = kExitDone;
  const auto line = read_pool_command_line(kNewSeason, args, {}, out, err, code);
  if (!line) return code;
  if (!pool_folder_readable(kNewSeason.name, line->dir, err)) return kExitUsage;
  const NewSeasonResult result = start_new_season(line->dir);
  (result.code == kExitDone ? out : err) << "qpoolctl new-season: " << result.message << "\n";
  return result.code;
}

}  // namespace qpool::tools
