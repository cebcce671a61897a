/*
 * Reads the period number from the first two lines of a journal's text, giving nothing at the
 * first thing that does not match exactly.
 */
#include "pool/data/journal_heading.hpp"

#include <charconv>
#include <system_error>

namespace qpool {

std::optional<int> journal_period(std::string_view text) {
  const std::size_t heading_end = text.find('\n');
  if (heading_end == std::string_view::npos || text.substr(0, heading_end) != kJournalHeading) {
    return std::nullopt;
  }
  std::string_view line = text.substr(heading_end + 1);
  const std::size_t line_end = line.find('\n');
  // A second line without its line end is refused, so a number cut short is not taken for a whole
  // one.
  if (line_end == std::string_view::npos) return std::nullopt;
  line = line.substr(0, line_end);
  constexpr std::string_view kPeriod = "PERIOD ";
  if (!line.starts_with(kPeriod)) return std::nullopt;
  // The number stands alone on its line.
  line.remove_prefix(kPeriod.size());
  int period = 0;
  const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), period);
  // "7" gives 7, but "7 " is refused because parsing stops before the end of the line.
  if (line.empty() || error != std::errc{} || end != line.data() + line.size()) return std::nullopt;
  return period;
}

}  // namespace qpool
