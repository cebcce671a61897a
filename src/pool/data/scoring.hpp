#pragma once
// The rules of scoring a period and of the season's end, as pure functions: what a pick earns,
// who holds the best count, the percentage, the texts of the lines the results files get, and
// when the period just opened ends the season. The routines that read and write the files call
// these; nothing here touches a file.
#include <string>
#include <string_view>

#include "pool/data/records.hpp"

namespace qpool {

// POOL.CFG's period line holds two digits: no season goes on past this period.
inline constexpr int kLastPeriod = 99;

// The marks of `pick_line` (after its minus sign, up to its line end) equal to the mark at the
// same place of `result_line`. A U matches nothing, so a game without a result scores nobody.
int count_correct(std::string_view pick_line, std::string_view result_line);

// The best count of a period once a player with `correct` is scored.
int best_count_after(int best, int correct);

// True when a player with `correct` gets a TOP_PICK.FIL record of a period whose best count is
// `best`: every player tied at the best, and nobody when the best is 0.
bool earns_record(int correct, int best);

// The pick percentage: the integer part of 100 * correct / game_count, 0 without games.
int pick_percentage(int correct, int game_count);

// The TOP_PICK.FIL record of a player: name, period, correct count and percentage, separated by
// commas, with its line end.
std::string top_pick_record(std::string_view name, int period, int correct, int game_count);

// The WIN.FIL line of a period's results: the result line up to its line end, with a line end.
std::string win_record(std::string_view result_line);

// True when the season is over once `period` is the period open: it has no schedule, or lies
// past what POOL.CFG can hold.
bool season_ends_at(int period, bool has_schedule);

// POOL.CFG's state once a period's results are in: open for picks, at the next period. Whether
// that period ends the season is season_ends_at's to say when POOL.CFG is written.
void open_next_period(PoolConfig& config);

}  // namespace qpool
