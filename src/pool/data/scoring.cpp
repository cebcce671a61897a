#include "pool/data/scoring.hpp"

#include <algorithm>

#include "text/control_bytes.hpp"

namespace qpool {

int count_correct(std::string_view pick_line, std::string_view result_line) {
  const std::size_t minus = pick_line.find('-');
  if (minus == std::string_view::npos) return 0;
  int correct = 0;
  for (std::size_t i = minus + 1; i < pick_line.size() && pick_line[i] != '\n'; ++i) {
    if (i < result_line.size() && pick_line[i] == result_line[i] && pick_line[i] != 'U') ++correct;
  }
  return correct;
}

int best_count_after(int best, int correct) { return std::max(best, correct); }

bool earns_record(int correct, int best) { return best > 0 && correct == best; }

int pick_percentage(int correct, int game_count) {
  if (game_count <= 0 || correct <= 0) return 0;
  return correct * 100 / game_count;
}

// A player file written before its name's control bytes were blanked at the drop file still
// holds them; the record every caller's top picks show gets blanks instead.
std::string top_pick_record(std::string_view name, int period, int correct, int game_count) {
  return text::with_control_bytes_blanked(name) + "," + std::to_string(period) + "," +
         std::to_string(correct) + "," + std::to_string(pick_percentage(correct, game_count)) +
         "\n";
}

std::string win_record(std::string_view result_line) {
  return std::string(result_line.substr(0, result_line.find('\n'))) + "\n";
}

bool season_ends_at(int period, bool has_schedule) { return period > kLastPeriod || !has_schedule; }

void open_next_period(PoolConfig& config) {
  config.status_line = "U\n";
  // A period number past the last the season may have still ends the season, without wrapping
  // round to a negative one.
  if (config.current_period < 32767) ++config.current_period;
  config.period_text = std::to_string(config.current_period) + "\n";
}

}  // namespace qpool
