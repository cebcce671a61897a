#pragma once
// The one reaction to a game file that cannot be opened: a screen line, ERROR.FIL holding the one
// line that names the file and the routine, a 5-second pause and exit code 1.
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "door/call/door.hpp"

namespace qpool {

// Each code names the file and the routine that could not use it; the number is what ERROR.FIL's
// reader looks up, so the values never change.
enum class FileError : std::uint16_t {
  READ_GAME_CFG = 1,     // GAME.CFG
  GET_PICKMASTERS = 2,   // TOP_PICK.FIL, for the pickmasters' list
  TOP_SCORE = 3,         // TOP_PICK.FIL, for the top picks
  READ_POOL_CFG = 4,     // POOL.CFG
  IS_PLAYER_NEW = 5,     // a player file, looking for the caller
  TEAMLOAD = 6,          // the period's schedule
  GET_PICK = 7,          // a player file, for the caller's picks
  GET_WIN = 8,           // WIN.FIL
  BEST_SCORE = 9,        // a player file, for the best score
  SAVEPICKS_READ = 10,   // a player file, read before the picks are saved
  BUILD_STRING = 11,     // a player file, scored by the results update
  SAVE_CONFIG = 12,      // POOL.CFG, written
  SAVEPICKS_WRITE = 13,  // a player file, written
  HOLD_FIL = 14,         // HOLD.FIL, the player file being rewritten
  SAVE_BEST = 15,        // TOP_PICK.FIL, appended to
  SAVE_WINDATA = 16,     // WIN.FIL, appended to
  // The game's own read of DOOR.SYS (drop-file mode 2) failing: outside the pool's files.
  READ_DOOR_SYS = 100,
};

// The ERROR.FIL line of each code; "Undefined File Error" for any other value.
std::string_view file_error_text(FileError code);

// Never returns. Before the door is open its screen lines go through DOS to the sysop's console.
[[noreturn]] void REPORT_FILE_ERROR(door::Door& door, FileError code,
                                    const std::filesystem::path& dir = ".");

}  // namespace qpool
