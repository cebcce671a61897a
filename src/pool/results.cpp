// The scoring of a period and the files it writes: TOP_PICK.FIL (the best pickers of every period)
// and WIN.FIL (the results of every period).
#include <cstdio>

#include "disk/append_file.hpp"
#include "disk/text_file.hpp"
#include "pool/data/player_file.hpp"
#include "pool/data/pool_io.hpp"
#include "pool/data/scoring.hpp"
#include "pool/data/top_pick_list.hpp"
#include "pool/data/win_file.hpp"
#include "pool/pool_detail.hpp"
#include "pool/update_journal.hpp"

namespace qpool {

namespace {

// Calls `score(number, name, pick_line)` for a player file read when it holds a line for the
// current period; a file that cannot be read ends the run as file error `code`.
template <typename Score>
void score_file(Session& s, unsigned number, ReadResult<PlayerFile>& file, FileError code,
                Score&& score) {
  if (!file) detail::file_error(s, code);
  // The pick line is found first: the name, line 1, is then read already.
  if (const std::string* line = file->pick_line(s.config.current_period)) {
    score(number, file->name_line(), *line);
  }
}

// Every player in the order of the file numbers, up to the first number without a file.
template <typename Score>
void scan_players(Session& s, FileError code, Score&& score) {
  scan_player_files(s.dir, 0, [&](unsigned n, ReadResult<PlayerFile>& file) {
    score_file(s, n, file, code, score);
    return true;
  });
}

// The scan remembers the players at the best count so far: a higher count forgets the others.
void remember_picker(BestPickers& best, unsigned number, int correct, int before) {
  if (!earns_record(correct, best_count_after(before, correct))) return;
  if (correct > before) {
    best.numbers.clear();
    best.complete = true;
  }
  if (best.numbers.size() == BestPickers::kMost) best.complete = false;
  if (best.complete) best.numbers.push_back(static_cast<std::uint16_t>(number));
}

// The record scan: only the players the scoring scan found at the best count, when it could
// remember them all (nothing changed the files between, as the update holds the lock).
template <typename Score>
void scan_best_players(Session& s, Score&& score) {
  const BestPickers& best = s.best_pickers;
  if (!best.complete || best.period != s.config.current_period || best.best != s.best_correct) {
    scan_players(s, FileError::BUILD_STRING, score);
    return;
  }
  pool_io::PlayerFiles files(s.dir);
  for (std::uint16_t n : best.numbers) {
    ReadResult<PlayerFile> file = read_player_file(files, n);
    score_file(s, n, file, FileError::BUILD_STRING, score);
  }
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
  s.best_pickers = BestPickers{{}, true, s.config.current_period, 0};
  scan_players(s, FileError::BEST_SCORE,
               [&](unsigned n, const std::string&, std::string_view pick_line) {
                 const int before = s.best_correct;
                 s.correct = 0;
                 SCORE_PLAYER(s, pick_line);
                 remember_picker(s.best_pickers, n, s.correct, before);
               });
  s.best_pickers.best = s.best_correct;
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
    // Opened by the first record (which may rewrite the file) and held for the others, a write
    // each; closed however the scan ends, so a TOP_PICK.FIL replaced later is never appended to
    // through the old file's descriptor.
    disk::AppendFile records;
    scan_best_players(s, [&](unsigned, const std::string& name, std::string_view pick_line) {
      s.correct = static_cast<std::int16_t>(count_correct(pick_line, s.result_line));
      if (!earns_record(s.correct, s.best_correct)) return;
      FORMAT_TOP_PICK(s, pool_io::without_line_end(name));
      SAVE_BEST(s, records);
    });
    // The records are on disk only when the flush and the close say so.
    if (!records.close()) detail::file_error(s, FileError::SAVE_BEST);
  }
  s.best_pickers.complete = false;  // the files may change once the lock is let go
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
