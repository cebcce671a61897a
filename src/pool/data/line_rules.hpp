#pragma once
// The small rules every reader of the pool's lines follows: names, period numbers, the lists of
// period lines (a player's picks, WIN.FIL's results) and the fields of a TOP_PICK.FIL record.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pool/data/records.hpp"

namespace qpool {

// A PeriodLine holds one mark per game, and a period has at most 15 games.
inline constexpr std::size_t kMostMarks = 15;

// The most characters of a player's name: line 1 of a player file, a TOP_PICK.FIL record's NAME.
inline constexpr std::size_t kNameWidth = 28;

// Players' names compared whole, letters without regard to case, line end and trailing blanks
// left out, and each control byte (00h-1Fh, 7Fh) taken as a blank: the door reads a caller's
// control bytes as blanks, so a player file written with the BBS's bytes still finds its player.
bool names_equal(std::string_view a, std::string_view b);
// The name as names_equal compares it: without its line end, control bytes as blanks, without
// trailing blanks, letters upper cased. Two names are equal when their keys are.
std::string name_key(std::string_view name);
// Names compared as the BBS wrote them: as names_equal, but a control byte is only equal to
// itself. The updater's name in POOL.CFG is compared so with the caller's name from the BBS, so
// that a name with a control byte in place of a blank is not the updater's.
bool names_equal_as_written(std::string_view a, std::string_view b);
// The name without its line end and trailing blanks.
std::string_view trimmed_name(std::string_view name);
// The period number of a PeriodLine: the decimal value of the text before its first minus sign.
// A line without a minus sign has no period: -1.
int period_of_line(std::string_view line);
// True when `line` is a PeriodLine of `period`: its period number matches and at most 15 marks
// (one per game) follow its minus sign. Longer lines are kept in their files but never taken as
// picks or results, so no reader runs past the marks of a period.
bool is_line_of_period(std::string_view line, int period);

// True for a line that begins with its line end: readers of the pool's line lists stop there.
inline bool is_blank_line(std::string_view line) { return !line.empty() && line[0] == '\n'; }

// A list of period lines starts at line `from` of a file and ends before the first blank line or
// at the end of the file. The index of the first line of `period` in it, where `line_at(i)` gives
// line i (a const std::string*, null past the end of the file): the one search for a period's
// line in the pool's files. Nothing when the list holds none.
template <typename LineAt>
std::optional<std::size_t> find_line_of_period(LineAt&& line_at, std::size_t from, int period) {
  for (std::size_t i = from;; ++i) {
    const std::string* line = line_at(i);
    if (line == nullptr || is_blank_line(*line)) return std::nullopt;
    if (is_line_of_period(*line, period)) return i;
  }
}
// The same search in lines held whole.
std::optional<std::size_t> line_of_period(const std::vector<std::string>& lines, std::size_t from,
                                          int period);
// The index of the line that ends the list starting at `lines[from]`: a blank line, or the number
// of lines.
std::size_t list_end(const std::vector<std::string>& lines, std::size_t from);

// A TOP_PICK.FIL line split into its four fields; nothing for a line that is not a record (fewer
// than three commas, or a number field without digits). The name is what stands before the last
// three commas, so a name holding a comma is kept whole.
std::optional<TopPickRecord> parse_top_pick_record(std::string_view line);

}  // namespace qpool
