/*
 * Scores one period's picks. Player files are read in number order into one buffer, the name and
 * pick line are found as views, and a count that passes the filter goes with the name to the tie
 * collector. The first missing number ends the scan normally; an unreadable file or a refused note
 * ends it with a fault.
 */
#include "pool/data/scoring_scan.hpp"

#include <string>

#include "pool/data/line_rules.hpp"
#include "pool/data/player_file.hpp"
#include "pool/data/pool_io.hpp"
#include "pool/data/scoring.hpp"
#include "text/dos_lines.hpp"

namespace qpool {

// The lines as PlayerFile reads them, taken straight from the bytes: nothing is copied.
PeriodPicks period_picks(std::string_view bytes, int period) {
  const std::string_view text = text::dos_text(bytes);
  const text::LineRules rules{};
  std::size_t at = 0;
  PeriodPicks picks;
  const auto name = text::next_line(text, at, rules);
  if (!name) return picks;
  picks.name = name->text;
  while (const auto line = text::next_line(text, at, rules)) {
    if (line->text.empty() && line->ended) break;  // a blank line ends the list
    if (is_line_of_period(line->text, period)) {
      picks.pick_line = line->text;
      break;
    }
  }
  return picks;
}

ScoringFault score_player_files(const std::filesystem::path& dir, int period,
                                std::string_view result_line, TiedPickers& ties,
                                std::optional<int> only_count) {
  pool_io::PlayerFiles files(dir);
  // The views in picks point into this buffer, so they hold only until the next read.
  std::string bytes;  // one buffer for every file
  for (unsigned n = 0; n <= kLastPlayerNumber; ++n) {
    switch (files.read(n, bytes)) {
      case pool_io::PlayerFiles::Found::MISSING:
        return ScoringFault::NONE;
      case pool_io::PlayerFiles::Found::UNREADABLE:
        return ScoringFault::UNREADABLE;
      case pool_io::PlayerFiles::Found::OPEN:
        break;
    }
    const PeriodPicks picks = period_picks(bytes, period);
    // No line for the period means the player is skipped, not scored as 0.
    if (!picks.pick_line) continue;
    const int correct = count_correct(*picks.pick_line, result_line);
    // With only_count 7, players with 6 or 8 correct never reach ties.
    if (only_count && correct != *only_count) continue;
    if (!ties.note(correct, picks.name)) return ScoringFault::SPILL;
  }
  return ScoringFault::NONE;
}

}  // namespace qpool
