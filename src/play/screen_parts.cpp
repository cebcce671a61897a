/*
 * Builds and sends the text the screens share, and keeps the lines of marks. The send functions
 * write straight to the door, while the heading, row and padding builders return text for the
 * caller to send. A mark line is made in order: start_period_line writes the period and returns
 * the index of the first mark, write_mark fills places from there, and finish_line sets the last
 * mark and closes the line. mark_at reads the same layout back.
 */
#include "play/screen_parts.hpp"

#include <algorithm>

#include "pool/data/pool_io.hpp"
#include "pool/pool_files.hpp"
#include "text/centring.hpp"
#include "text/cp437.hpp"
#include "text/until_nul.hpp"

namespace qpool {

using namespace text::literals;

namespace {

constexpr std::size_t kTeamWidth = 21;

// A team of a game row; a longer name gets no blanks and is not cut.
std::string team_column(std::string_view team) {
  std::string out(team);
  if (out.size() < kTeamWidth) out.append(kTeamWidth - out.size(), ' ');
  return out;
}

}  // namespace

void send_new_lines(door::Door& door, int count) {
  for (int i = 0; i < count; ++i) door.door_newline();
}

void send_rule(door::Door& door, int blanks, int count) {
  std::string text(static_cast<std::size_t>(std::max(blanks, 0)), ' ');
  // The literal is converted to code page 437, where the line character is a single byte, so [0]
  // takes all of it and append can repeat it.
  text.append(static_cast<std::size_t>(std::max(count, 0)), "─"_cp437[0]);
  door.door_puts(text);
}

std::string period_heading(int period) { return "PERIOD " + std::to_string(period); }

void send_centred_heading(door::Door& door, std::string_view heading) {
  door.door_puts(std::string(text::centring_blanks(heading.size()), ' ') + std::string(heading));
  door.door_newline();
}

void send_title_line(door::Door& door, std::string_view title) {
  // Cut before the centring is worked out, so that the blanks are counted from the characters
  // actually sent.
  title = text::until_nul(pool_io::without_line_end(title));
  door.door_puts(std::string(text::centring_blanks(title.size()), ' '));
  for (char c : title) door.door_putc(static_cast<unsigned char>(c));
  door.door_newline();
}

std::string game_row_text(std::string_view game_line, int indent, int trailing) {
  const std::string_view line = text::until_nul(pool_io::without_line_end(game_line));
  const std::size_t comma = line.find(',');
  const std::string_view team1 = line.substr(0, comma);
  // A line without a comma is all team 1: the game keeps its place among the marks.
  const std::string_view team2 = comma == std::string_view::npos ? "" : line.substr(comma + 1);
  // With indent 10 and a first team of at most 21 characters, team 2 starts after 10 + 21 + 8 = 39
  // characters; a longer first team pushes it right.
  std::string row(static_cast<std::size_t>(indent > 0 ? indent : 0), ' ');
  row += team_column(team1) + "   at   " + team_column(team2);
  row.append(static_cast<std::size_t>(trailing > 0 ? trailing : 0), ' ');
  return row;
}

std::string padded(std::string_view text, std::size_t width) {
  std::string out(text);
  for (char& c : out) {
    // Unsigned, because where char is signed the bytes from 80h up would be negative, fall below
    // 0x20 and be blanked too.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = ' ';
  }
  if (out.size() < width) out.append(width - out.size(), ' ');
  return out;
}

std::string fitted_row(std::size_t lead, std::string_view first, std::string_view rest,
                       std::size_t limit) {
  std::string row(lead, ' ');
  // The subtraction is guarded because the sizes are unsigned and would wrap. With lead 2, a rest
  // of 30 and limit 79, `first` gets 47 characters.
  const std::size_t room = limit > lead + rest.size() ? limit - lead - rest.size() : 0;
  row += first.substr(0, room);
  row += rest;
  // Still needed when lead and rest alone exceed the limit: room is then 0 and the rest itself is
  // cut.
  if (row.size() > limit) row.resize(limit);
  return row;
}

int listed_games(const PeriodSchedule& schedule) {
  return std::clamp<int>(schedule.game_count, 0, 15);
}

char mark_at(std::string_view line, int k) {
  const std::size_t minus = line.find('-');
  if (minus == std::string_view::npos || k < 1) return ' ';
  // For "12-1T2" and k = 2 the minus sign is at 2, so the mark is at 4: 'T'.
  const std::size_t at = minus + static_cast<std::size_t>(k);
  if (at >= line.size()) return ' ';
  const auto mark = static_cast<unsigned char>(line[at]);
  return mark < 0x20 || mark == 0x7F ? ' ' : line[at];
}

// Overwrites and does not insert: period 10 over "9-12T" gives "10-2T" and returns 3.
std::int16_t start_period_line(std::string& line, int period) {
  const std::string prefix = std::to_string(period) + "-";
  if (line.size() < prefix.size()) line.resize(prefix.size());
  line.replace(0, prefix.size(), prefix);
  return static_cast<std::int16_t>(prefix.size());
}

void write_mark(std::string& line, std::int16_t index, char mark) {
  const auto at = static_cast<std::size_t>(index);
  if (line.size() <= at) line.resize(at + 1);
  line[at] = mark;
}

// The finished line ends with its line end: nothing of an older, longer line is left behind it.
void finish_line(std::string& line, std::int16_t index, char mark) {
  // Cutting at `index` first drops the old tail, so the mark lands exactly at `index`.
  line.resize(static_cast<std::size_t>(index));
  line += mark;
  line += '\n';
}

}  // namespace qpool
