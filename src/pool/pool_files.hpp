#pragma once
// The readers and writers of the pool's files (POOL.CFG, the period schedules, the player files,
// WIN.FIL and TOP_PICK.FIL), the scoring of a period, and the rules every reader of the pool's
// lines follows. Every routine first tests call_ended; a file that cannot be opened ends the run
// through REPORT_FILE_ERROR. The routines read through the readers of pool/data, which need no
// door, and turn the errors those return into the run's file errors.
#include <cstdint>
#include <string>
#include <string_view>

#include "pool/data/line_rules.hpp"
#include "pool/data/scoring.hpp"
#include "pool/file_error.hpp"
#include "pool/session.hpp"

namespace qpool::disk {
class AppendFile;
}

namespace qpool {

// POOL.CFG. READ_POOL_CFG returns true when the pool awaits results and the caller is its
// designated updater: the caller then goes to the results update instead of the menu.
bool READ_POOL_CFG(Session& s);
[[noreturn]] void SAVE_CONFIG(Session& s);
// True when POOL.CFG as it is on disk now still names the session's period: an update that
// recorded it has moved the file on to the next one. An update asks under the pool lock, since
// another node of the updater's may have recorded the period since this run read the file.
bool pool_still_awaits_results(Session& s);

// The schedule of current_period.
void TEAMLOAD(Session& s);

// Player files.
void IS_PLAYER_NEW(Session& s);
void GET_PICK(Session& s);
void SAVEPICKS(Session& s);

// Results and best scores.
void GET_WIN(Session& s);
void SCORE_PLAYER(Session& s, std::string_view pick_line);
void BEST_SCORE(Session& s);
void BUILD_STRING(Session& s);
// Builds s.top_pick_record for the player named `name` with s.correct of s.schedule.game_count.
void FORMAT_TOP_PICK(Session& s, std::string_view name);
// Appends s.top_pick_record to TOP_PICK.FIL and empties it. The second form appends through
// `records`, opening it after the first record it writes, so that a run of records costs a write
// each.
void SAVE_BEST(Session& s);
void SAVE_BEST(Session& s, disk::AppendFile& records);
// Appends s.result_line to WIN.FIL.
void SAVE_WINDATA(Session& s);
// The confirmed results of the current period put on disk, under one hold of the pool's lock:
// every player scored, the records and the result line appended (BEST_SCORE), the next period
// opened and POOL.CFG saved (SAVE_CONFIG), which ends the run.
[[noreturn]] void record_results(Session& s);

// The pool's advisory lock (several nodes in one directory). SAVEPICKS and SAVE_CONFIG take it
// for themselves; BEST_SCORE takes it for the whole results update and SAVE_CONFIG lets it go, so
// nothing changes a player file between the scoring and the new POOL.CFG. A file error lets it go
// before its pause. lock_pool does nothing when the session already holds the lock.
//
// While another node holds the lock the caller is told on the prompt row that the pool is busy,
// and the wait keeps testing call_ended. A node holds the lock for milliseconds; after
// kPoolLockPatienceMs the holder is taken for hung and the run ends as the file error `code` (that
// of the file it was about to write) without having written anything, standard error telling
// that the pool lock was not had. Once the lock is held, the temporary files a crashed run left
// in the pool's directory are removed.
inline constexpr std::uint64_t kPoolLockPatienceMs = 120'000;
void lock_pool(Session& s, FileError code);
void unlock_pool(Session& s);
// Holds the lock for a scope, unless the session held it already.
class PoolLockGuard {
 public:
  PoolLockGuard(Session& s, FileError code) : s_(s), took_(!s.lock.held()) {
    if (took_) lock_pool(s, code);
  }
  ~PoolLockGuard() {
    if (took_) unlock_pool(s_);
  }
  PoolLockGuard(const PoolLockGuard&) = delete;
  PoolLockGuard& operator=(const PoolLockGuard&) = delete;

 private:
  Session& s_;
  bool took_;
};

}  // namespace qpool
