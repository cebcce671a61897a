#pragma once
// The readers and writers of the pool's files (POOL.CFG, the period schedules, the player files,
// WIN.FIL and TOP_PICK.FIL), the scoring of a period, and the screen layouts the game-listing
// screens share. Every routine first tests call_ended; a file that cannot be opened ends the run
// through REPORT_FILE_ERROR.
#include <cstdint>
#include <string>
#include <string_view>

#include "pool/session.hpp"

namespace qpool {

// POOL.CFG. READ_POOL_CFG returns true when the pool awaits results and the caller is its
// designated updater: the caller then goes to the results update instead of the menu.
bool READ_POOL_CFG(Session& s);
[[noreturn]] void SAVE_CONFIG(Session& s);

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

// The pick percentage: the integer part of 100 * correct / game_count.
int pick_percentage(int correct, int game_count);

// The sport word every heading puts after QUORVANDALE, blanks on both sides.
std::string_view sport_word(char sport_letter);
// (80 - L) / 2 blanks, the heading, a new line.
void send_centred_heading(door::Door& door, std::string_view heading);
// The title without its line end, centred, sent character by character, then a new line.
void send_title_line(door::Door& door, std::string_view title);
// The text of one game row: indent, team 1 to width 21, "   at   ", team 2 to width 21, trailing.
std::string game_row_text(std::string_view game_line, int indent, int trailing);

// Names compared whole, letters without regard to case, line end and trailing blanks left out.
bool names_equal(std::string_view a, std::string_view b);
// The period number of a PeriodLine: the decimal value of the text before its first minus sign.
int period_of_line(std::string_view line);

}  // namespace qpool
