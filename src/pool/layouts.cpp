// The layouts the game-listing screens share, and the small rules every reader of the pool's
// lines follows: names, period numbers, the percentage.
#include <cctype>
#include <string>

#include "disk/text_file.hpp"
#include "pool/pool_detail.hpp"
#include "pool/pool_io.hpp"
#include "text/decimal.hpp"

namespace qpool {

namespace {

constexpr std::size_t kTeamWidth = 21;
constexpr std::size_t kMostMarks = 15;  // one per game

// A text as the C strings of the files hold it: up to its first NUL byte.
std::string_view up_to_nul(std::string_view text) { return text.substr(0, text.find('\0')); }

// The line end goes first, as blanks in front of it would otherwise not be at the back to be
// trimmed.
std::string_view trimmed_name(std::string_view name) {
  name = pool_io::without_line_end(name);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return name;
}

// Centres on 80 columns, rounding down: a length of 21 gives 29 blanks, and 80 or more gives none,
// which also keeps the unsigned subtraction from wrapping.
std::string blanks_to_centre(std::size_t length) {
  return std::string(length < 80 ? (80 - length) / 2 : 0, ' ');
}

// A name longer than the column is kept whole, and pushes what follows it to the right.
std::string padded(std::string_view team) {
  std::string out(team);
  if (out.size() < kTeamWidth) out.append(kTeamWidth - out.size(), ' ');
  return out;
}

}  // namespace

std::string_view sport_word(char sport_letter) {
  switch (sport_letter) {
    case 'F':
      return " FOOTBALL ";
    case 'B':
      return " BASEBALL ";
    case 'H':
      return " BASKETBALL ";
    default:
      return " POOL DOOR ";
  }
}

void send_centred_heading(door::Door& door, std::string_view heading) {
  door.door_puts(blanks_to_centre(heading.size()) + std::string(heading));
  door.door_newline();
}

void send_title_line(door::Door& door, std::string_view title) {
  // Cut before the blanks are counted, so that the title is centred by the characters that are
  // shown.
  title = up_to_nul(pool_io::without_line_end(title));
  door.door_puts(blanks_to_centre(title.size()));
  for (char c : title) door.door_putc(static_cast<unsigned char>(c));
  door.door_newline();
}

std::string game_row_text(std::string_view game_line, int indent, int trailing) {
  const std::string_view text = up_to_nul(pool_io::without_line_end(game_line));
  const std::size_t comma = text.find(',');
  const std::string_view team1 = text.substr(0, comma);
  // A line without a comma is all team 1: the game keeps its place among the marks.
  const std::string_view team2 = comma == std::string_view::npos ? "" : text.substr(comma + 1);
  std::string row(static_cast<std::size_t>(indent > 0 ? indent : 0), ' ');
  // Names that fit make this part 21 + 8 + 21 = 50 columns. Only the first comma divides the
  // teams; a later one stays in the second name.
  row += padded(team1) + "   at   " + padded(team2);
  row.append(static_cast<std::size_t>(trailing > 0 ? trailing : 0), ' ');
  return row;
}

// Case, line ends and blanks at the back do not count, but blanks at the front do. Two empty names
// are equal.
bool names_equal(std::string_view a, std::string_view b) {
  a = trimmed_name(a);
  b = trimmed_name(b);
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

int period_of_line(std::string_view line) {
  const std::size_t minus = line.find('-');
  if (minus == std::string_view::npos) return -1;
  return text::leading_decimal(line.substr(0, minus));
}

// The line end is taken off first so that it does not count as a mark. Fifteen characters after
// the first minus pass; sixteen make the line no period's, even when its number fits. The test for
// a minus also keeps a line without one from matching a period of -1.
bool is_line_of_period(std::string_view line, int period) {
  line = pool_io::without_line_end(line);
  const std::size_t minus = line.find('-');
  return minus != std::string_view::npos && line.size() - minus - 1 <= kMostMarks &&
         period_of_line(line) == period;
}

// Multiplied before dividing, as whole numbers would otherwise give 0 for less than a full score;
// the fraction is dropped, so 2 of 3 gives 66.
int pick_percentage(int correct, int game_count) {
  if (game_count <= 0 || correct <= 0) return 0;
  return correct * 100 / game_count;
}

// The commas are looked for from the right, so that a name may hold commas itself: "Smith,
// J,5,12,80" gives "Smith, J", 5, 12 and 80.
std::optional<TopPickRecord> parse_top_pick_record(std::string_view line) {
  line = pool_io::without_line_end(line);
  std::size_t commas[3];
  std::size_t end = line.size();
  for (int i = 2; i >= 0; --i) {
    // With a comma found at position 0 nothing is left to search, and end - 1 would wrap round and
    // search the whole line again.
    if (end == 0) return std::nullopt;
    const std::size_t at = line.rfind(',', end - 1);
    if (at == std::string_view::npos) return std::nullopt;
    commas[i] = at;
    end = at;
  }
  TopPickRecord record{std::string(line.substr(0, commas[0])),
                       std::string(line.substr(commas[0] + 1, commas[1] - commas[0] - 1)),
                       std::string(line.substr(commas[1] + 1, commas[2] - commas[1] - 1)),
                       std::string(line.substr(commas[2] + 1))};
  // Only the first character of each number must be a digit, so "8x" passes; the name is not
  // checked.
  for (const std::string* field : {&record.period, &record.correct, &record.percent}) {
    if (field->empty() || !std::isdigit(static_cast<unsigned char>((*field)[0]))) {
      return std::nullopt;
    }
  }
  return record;
}

}  // namespace qpool
