#pragma once
// What the game's routines share during one run: the door, the pool's directory, the pool's
// records and the last key read. One Session per run; a test makes a fresh one.
#include <filesystem>
#include <string>

#include "door/call/door.hpp"
#include "pool/pool_lock.hpp"
#include "pool/records.hpp"

namespace qpool {

struct Session {
  Session(door::Door& door_, std::filesystem::path dir_ = ".")
      : door(door_), dir(std::move(dir_)) {}

  door::Door& door;
  std::filesystem::path dir;  // where the pool's files are

  PoolConfig config;
  PeriodSchedule schedule;
  PlayerState player;
  std::string result_line;
  std::int16_t correct = 0;
  std::int16_t best_correct = 0;
  std::string top_pick_record;  // the TOP_PICK.FIL record being built, with its line end
  BestPickers best_pickers;
  EntryState entry;
  char last_key = ' ';
  PoolLock lock;  // held only inside a read-modify-write of the pool's files
  // GAME.CFG's titles, kept with their line ends, for the title and farewell screens.
  std::string game_title, bbs_name;

  // The caller's name as shown and stored, and as the BBS wrote it (for the updater's comparison).
  const std::string& caller_name() const { return door.caller.user_name; }
  const std::string& bbs_caller_name() const { return door.caller.bbs_user_name; }
};

}  // namespace qpool
