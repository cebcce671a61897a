#pragma once
// qpoolctl new-season [POOL_DIR]: puts a season that is over away and readies the folder for the
// next. This season's schedules (n.DAT), player files (n.usr) and WIN.FIL move into the next free
// season-N/ folder (N from 1) beside a copy of POOL.CFG as it stood; TOP_PICK.FIL is copied there
// and stays in place, since the pickmasters are the best ever; POOL.CFG then says L, period 1,
// its other lines as they were, byte for byte. The sysop puts the new schedules in and sets U.
//
// It holds the pool's run lock alone throughout, so it never runs beside a call, and refuses
// (saying why) while a call runs, while POOL.CFG's status is not C or L, while an update journal
// or HOLD.FIL says a results update or a save did not finish, or when no period of the season
// has been scored. A new season cut off at any point loses no file, and the next run finishes it
// (see new_season.cpp).
#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace qpool::tools {

// The arguments of the subcommand, as its usage shows them.
inline constexpr std::string_view kNewSeasonArguments = "[POOL_DIR]";

// The record of a new season under way, in the pool's folder until it is done.
inline constexpr std::string_view kNewSeasonRecord = "qpool.season";

// "season-3".
std::string season_folder_name(int number);

struct NewSeasonResult {
  int code = 0;         // kExitDone, or kExitRefused
  std::string message;  // what was done, or why not (and, cut off, how it is finished)
};

NewSeasonResult start_new_season(const std::filesystem::path& dir);

int new_season_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace qpool::tools
