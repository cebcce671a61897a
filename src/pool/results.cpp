// The scoring of a period and the files it writes: TOP_PICK.FIL (the best pickers of every period)
// and WIN.FIL (the results of every period).
#include <algorithm>
#include <cstdio>
#include <optional>

#include "disk/append_file.hpp"
#include "disk/text_file.hpp"
#include "pool/data/pool_io.hpp"
#include "pool/data/scoring.hpp"
#include "pool/data/scoring_scan.hpp"
#include "pool/data/top_pick_list.hpp"
#include "pool/data/win_file.hpp"
#include "pool/pool_detail.hpp"
#include "pool/update_journal.hpp"

namespace qpool {

namespace {

// The records of a run of ties go to TOP_PICK.FIL in writes that grow, up to this many bytes.
constexpr std::size_t kMostRecordBytes = 64 * 1024;
constexpr std::size_t kMostRecordsAWrite = std::size_t{1} << 16;

// One pass over the player files for the current period: the players at the best count end up
// in s.best_pickers (with `only_count`, those with exactly that count). A player file that cannot
// be read ends the run as file error `code`; names that cannot be spilled to disk as a failed
// write of the records, TOP_PICK.FIL's error.
void score_or_file_error(Session& s, FileError code, std::optional<int> only_count) {
  BestPickers& best = s.best_pickers;
  best.period = -1;
  best.ties.reset();
  best.ties.emplace(s.dir, BestPickers::kMost, BestPickers::kMostBytes);
  switch (
      score_player_files(s.dir, s.config.current_period, s.result_line, *best.ties, only_count)) {
    case ScoringFault::NONE:
      break;
    case ScoringFault::UNREADABLE:
      best.ties.reset();
      detail::file_error(s, code);
    case ScoringFault::SPILL:
      best.ties.reset();
      detail::file_error(s, FileError::SAVE_BEST);
  }
  best.period = s.config.current_period;
}

// The scan's players at the best count, each with its record. The first record goes by itself,
// as SAVE_BEST may have to rewrite the file to take it; the others follow in writes of one, two,
// four... records, up to kMostRecordBytes: a long run of ties costs few writes, a short one holds
// little, and a disk that fills keeps whole records.
void save_records(Session& s) {
  disk::AppendFile records;
  std::string group;
  std::size_t in_group = 0;
  std::size_t group_size = 1;
  const auto write_group = [&] {
    detail::end_if_call_ended(s);
    if (!records.append(group)) detail::file_error(s, FileError::SAVE_BEST);
    group.clear();
    in_group = 0;
    group_size = std::min(group_size * 2, kMostRecordsAWrite);
  };
  const bool read_back = s.best_pickers.ties->for_each([&](std::string_view name) {
    s.correct = s.best_correct;
    FORMAT_TOP_PICK(s, name);
    if (!records.is_open()) {
      SAVE_BEST(s, records);
      return;
    }
    group += disk::to_dos_text(s.top_pick_record);
    s.top_pick_record.clear();
    if (++in_group == group_size || group.size() >= kMostRecordBytes) write_group();
  });
  if (!read_back) detail::file_error(s, FileError::SAVE_BEST);
  if (!group.empty()) write_group();
  // The records are on disk only when the flush and the close say so; closed however the run
  // ends, so a TOP_PICK.FIL replaced later is never appended to through the old file's descriptor.
  if (!records.close()) detail::file_error(s, FileError::SAVE_BEST);
}

}  // namespace

void GET_WIN(Session& s) {
  end_if_call_ended(s.door);
  const WinFile win = detail::read_or_file_error(s, read_win_file(s.dir), FileError::GET_WIN);
  s.result_line.clear();
  if (const auto at = win.result_line_of(s.config.current_period)) s.result_line = win.lines[*at];
}

void SCORE_PLAYER(Session& s, std::string_view pick_line) {
  s.correct = static_cast<std::int16_t>(s.correct + count_correct(pick_line, s.result_line));
  s.best_correct = static_cast<std::int16_t>(best_count_after(s.best_correct, s.correct));
}

void BEST_SCORE(Session& s) {
  detail::end_if_call_ended(s);
  lock_pool(s, FileError::SAVE_BEST);  // held to the end of the update: SAVE_CONFIG lets it go
  s.best_correct = 0;
  score_or_file_error(s, FileError::BEST_SCORE, std::nullopt);
  s.best_correct = static_cast<std::int16_t>(s.best_pickers.ties->best());
  BUILD_STRING(s);
}

void BUILD_STRING(Session& s) {
  detail::end_if_call_ended(s);
  lock_pool(s, FileError::SAVE_BEST);
  // An earlier run of this update that did not finish is taken back first, so that the files end
  // as one update leaves them.
  detail::roll_back_unfinished_update(s);
  detail::start_update_journal(s, s.best_correct > 0);
  if (s.best_correct > 0) {
    // Run on its own, not straight after BEST_SCORE's pass for this period and best count, it
    // finds the players at s.best_correct itself.
    const BestPickers& best = s.best_pickers;
    if (!best.ties || best.period != s.config.current_period ||
        best.ties->best() != s.best_correct) {
      score_or_file_error(s, FileError::BUILD_STRING, s.best_correct);
    }
    save_records(s);
  }
  // The files may change once the lock is let go; the spill file goes too.
  s.best_pickers.ties.reset();
  s.best_pickers.period = -1;
  SAVE_WINDATA(s);
}

void FORMAT_TOP_PICK(Session& s, std::string_view name) {
  s.top_pick_record =
      top_pick_record(name, s.config.current_period, s.correct, s.schedule.game_count);
}

void SAVE_BEST(Session& s) {
  disk::AppendFile records;
  SAVE_BEST(s, records);
}

void SAVE_BEST(Session& s, disk::AppendFile& records) {
  detail::end_if_call_ended(s);
  const auto path = pool_io::pool_path(s.dir, kTopPickFileName);
  bool appended = false;
  if (records.is_open()) {
    appended = records.append(disk::to_dos_text(s.top_pick_record));
  } else {
    appended = detail::append_visible_line(path, s.top_pick_record, false, false);
    // The file now ends with a line end: the records that follow need no look at it. Held open,
    // its close flushes the first record too, which is not on disk before.
    if (appended && !records.open(path)) appended = false;
  }
  if (!appended) detail::file_error(s, FileError::SAVE_BEST);
  s.top_pick_record.clear();
}

void SAVE_WINDATA(Session& s) {
  detail::end_if_call_ended(s);
  if (!detail::append_visible_line(pool_io::pool_path(s.dir, kWinFileName),
                                   win_record(s.result_line), true)) {
    detail::file_error(s, FileError::SAVE_WINDATA);
  }
}

void record_results(Session& s) {
  // One lock from the first player file read to the new POOL.CFG: no other node changes a player
  // file between the scoring and the period's advance. Not had, it ends the update as the error
  // of the first file the update writes, TOP_PICK.FIL.
  const PoolLockGuard lock(s, FileError::SAVE_BEST);
  // Recorded meanwhile from another node: these results go nowhere, and the updater is told that
  // they were not saved, rather than the period being scored twice.
  if (!pool_still_awaits_results(s)) {
    std::fprintf(stderr,
                 "qpool: period %d was updated from another node meanwhile; these results were "
                 "not recorded\n",
                 static_cast<int>(s.config.current_period));
    detail::file_error(s, FileError::SAVE_CONFIG);
  }
  BEST_SCORE(s);
  open_next_period(s.config);
  SAVE_CONFIG(s);
}

}  // namespace qpool
