/*
 * Holds the matching rules for player names, period lines and top-pick records. Both names_equal
 * and name_key go through compared_part and compared_char, so a change to either helper alters
 * both alike. The period searches rest on is_line_of_period, and the list functions stop at a line
 * that begins with its line end, so the lines passed in must still carry theirs.
 */
#include "pool/data/line_rules.hpp"

#include <cctype>

#include "pool/data/pool_io.hpp"
#include "text/control_bytes.hpp"
#include "text/decimal.hpp"
#include "text/letter_case.hpp"

namespace qpool {

std::string_view trimmed_name(std::string_view name) {
  name = pool_io::without_line_end(name);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return name;
}

namespace {

// A character of a name as players are told apart.
char compared_char(char c) { return text::upper_cased(text::is_control_byte(c) ? ' ' : c); }

// The part of a name that is compared: without its line end and without the blanks, and the
// control bytes taken as blanks, at its end.
std::string_view compared_part(std::string_view name) {
  name = pool_io::without_line_end(name);
  while (!name.empty() && compared_char(name.back()) == ' ') name.remove_suffix(1);
  return name;
}

}  // namespace

bool names_equal(std::string_view a, std::string_view b) {
  a = compared_part(a);
  b = compared_part(b);
  // The sizes are compared only after trimming, so trailing blanks cannot make equal names differ.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (compared_char(a[i]) != compared_char(b[i])) return false;
  }
  return true;
}

std::string name_key(std::string_view name) {
  std::string key(compared_part(name));
  for (char& c : key) c = compared_char(c);
  return key;
}

bool names_equal_as_written(std::string_view a, std::string_view b) {
  return text::equal_without_case(trimmed_name(a), trimmed_name(b));
}

int period_of_line(std::string_view line) {
  const std::size_t minus = line.find('-');
  if (minus == std::string_view::npos) return -1;
  return text::leading_decimal(line.substr(0, minus));
}

bool is_line_of_period(std::string_view line, int period) {
  // The line end goes first, or it would count as a mark and a line with 15 marks would be refused
  // as 16.
  line = pool_io::without_line_end(line);
  const std::size_t minus = line.find('-');
  // The test for a minus sign also keeps a line without one, whose period is -1, from matching a
  // `period` of -1.
  return minus != std::string_view::npos && line.size() - minus - 1 <= kMostMarks &&
         period_of_line(line) == period;
}

std::optional<std::size_t> line_of_period(const std::vector<std::string>& lines, std::size_t from,
                                          int period) {
  // The null pointer past the last line is what ends the search, as the template's loop has no
  // bound of its own.
  return find_line_of_period([&](std::size_t i) { return i < lines.size() ? &lines[i] : nullptr; },
                             from, period);
}

// A `from` at or past the number of lines comes back unchanged.
std::size_t list_end(const std::vector<std::string>& lines, std::size_t from) {
  std::size_t end = from;
  while (end < lines.size() && !is_blank_line(lines[end])) ++end;
  return end;
}

std::optional<TopPickRecord> parse_top_pick_record(std::string_view line) {
  line = pool_io::without_line_end(line);
  std::size_t commas[3];
  std::size_t end = line.size();
  // Commas are found from the right: in "A,B,3,10,71" they are at 8, 5 and 3, which leaves "A,B"
  // as the name.
  for (int i = 2; i >= 0; --i) {
    // With a comma at position 0, end - 1 would wrap round and rfind would search the whole line
    // again.
    if (end == 0) return std::nullopt;
    const std::size_t at = line.rfind(',', end - 1);
    if (at == std::string_view::npos) return std::nullopt;
    commas[i] = at;
    end = at;
  }
  // A line an older door wrote may hold a name's control bytes: they are shown as blanks.
  TopPickRecord record{text::with_control_bytes_blanked(line.substr(0, commas[0])),
                       std::string(line.substr(commas[0] + 1, commas[1] - commas[0] - 1)),
                       std::string(line.substr(commas[1] + 1, commas[2] - commas[1] - 1)),
                       std::string(line.substr(commas[2] + 1))};
  // Only the first character of each number field is tested, so a field that starts with a blank
  // is refused.
  for (const std::string* field : {&record.period, &record.correct, &record.percent}) {
    if (field->empty() || !std::isdigit(static_cast<unsigned char>((*field)[0]))) {
      return std::nullopt;
    }
  }
  return record;
}

}  // namespace qpool
