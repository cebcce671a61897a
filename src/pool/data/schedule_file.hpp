#pragma once
// A period's schedule file ("%d.DAT"): a title and up to 15 games, team 1, a comma, team 2. The
// reader keeps the file's lines as the sysop wrote them beside the schedule the door loads from
// them, so that each slot can be traced to its line.
#include <array>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "pool/data/read_result.hpp"
#include "pool/data/records.hpp"

namespace qpool {

// A line of a schedule holds at most this many characters: a slot keeps no more of it.
inline constexpr std::size_t kScheduleLineWidth = 43;
// The width of a team's column on the game-listing screens.
inline constexpr std::size_t kTeamWidth = 21;
// The games a schedule holds at most: slots 1 to 15.
inline constexpr int kMostGames = 15;

// "12.DAT" for period 12: no leading zero is ever written.
std::string schedule_file_name(int period);

// True when the folder holds the schedule of `period`, its name in any case: what ends a season
// is the next period's having none.
bool has_schedule(const std::filesystem::path& dir, int period);

// A line of blanks and tabs alone, or nothing at all: editors leave them (often at the end of a
// file), and they are no games.
bool is_blank_schedule_line(std::string_view line);

// The two teams of a game line (without its line end): team 1 before the first comma, team 2
// everything after it. A line without a comma is all team 1.
struct Teams {
  std::string_view first, second;
  bool has_comma = false;
};
Teams teams_of(std::string_view game_line);

struct ScheduleFile {
  std::filesystem::path path;      // as found on disk
  std::vector<std::string> lines;  // every line of the file, with its LF when it had one
  PeriodSchedule schedule;         // what the door loads from them
  // The line (from 1) that each filled slot was loaded from; 0 for an empty slot.
  std::array<std::size_t, 16> slot_lines{};
};

// The schedule of `period`, its file's name in any case: the lines that are not blank fill the
// slots in order, each cut to 43 characters and given a line end; lines past the sixteenth are
// ignored. A file without even a title (nothing but blank lines) holds no schedule.
ReadResult<ScheduleFile> read_schedule(const std::filesystem::path& dir, int period);

}  // namespace qpool
