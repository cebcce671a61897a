#pragma once
// Small pieces the pool-play screens share: blank lines, the rules of line characters, headings,
// the rows of the game and record listings, the marks of a PeriodLine, and the building of a pick
// or result line one key at a time.
#include <cstdint>
#include <string>
#include <string_view>

#include "door/call/door.hpp"
#include "pool/data/pool_config_file.hpp"  // sport_word
#include "pool/records.hpp"
#include "pool/session.hpp"

namespace qpool {

// `count` new lines; none when `count` is 0 or below.
void send_new_lines(door::Door& door, int count);
// `blanks` blanks, then `count` line characters (box-drawing 196).
void send_rule(door::Door& door, int blanks, int count);
// "PERIOD " and the number.
std::string period_heading(int period);

// The blanks that centre the heading, the heading, a new line.
void send_centred_heading(door::Door& door, std::string_view heading);
// The title without its line end, centred, sent character by character, then a new line.
void send_title_line(door::Door& door, std::string_view title);
// The text of one game row: indent, team 1 to width 21, "   at   ", team 2 to width 21, trailing.
std::string game_row_text(std::string_view game_line, int indent, int trailing);

// `text` followed by blanks up to `width`; a text that already fills its width gets none. A control
// byte in a field (a stray CR or ESC of a hand edit) is shown as a blank, so that no record moves
// the caller's cursor or changes the colours.
std::string padded(std::string_view text, std::size_t width);
// `lead` blanks, then the fields of a listing row, the first cut short when the row would be wider
// than `limit` characters.
std::string fitted_row(std::size_t lead, std::string_view first, std::string_view rest,
                       std::size_t limit);

// The games a screen lists: the schedule's count, never below 0 or above the 15 rows it has.
int listed_games(const PeriodSchedule& schedule);

// Mark k (from 1) of a PeriodLine: the k-th character after its first minus sign, or a blank when
// the line has no such mark (no minus sign, the line end, or the end of the text). A control byte
// of a hand-edited file is no mark either: it would move the caller's cursor.
char mark_at(std::string_view line, int k);

// The line being entered on make selections or the results update: the period's digits and a minus
// sign are written from the start of `line`, each accepted key at the next place, and the last key
// gets a line end after it. What the line held beyond the written places stays until the last key,
// as a line left part-way keeps its earlier marks.
std::int16_t start_period_line(std::string& line, int period);
void write_mark(std::string& line, std::int16_t index, char mark);
void finish_line(std::string& line, std::int16_t index, char mark);

}  // namespace qpool
