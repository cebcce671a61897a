#include "tools/standings.hpp"

#include <algorithm>
#include <map>
#include <ostream>

#include "pool/data/line_rules.hpp"
#include "pool/data/player_file.hpp"
#include "pool/data/pool_config_file.hpp"
#include "pool/data/pool_io.hpp"
#include "pool/data/scoring.hpp"
#include "pool/data/win_file.hpp"
#include "tools/pool_folder.hpp"
#include "tools/subcommand.hpp"

namespace qpool::tools {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSpansSeasons =
    ": the folder holds more than one season, and its player files may mix the seasons' picks; "
    "run new-season first";

// The result lines counted, by period, each without its line end.
using ResultLines = std::map<int, std::string>;

// The path a message names: the folder before the file unless it is the current one.
std::string shown_path(const fs::path& dir, const fs::path& file) {
  return (dir / file.filename()).lexically_normal().string();
}

NoStandings spans_seasons(const fs::path& dir, const WinFile& win, std::size_t i,
                          const std::string& what) {
  return {kExitRefused, shown_path(dir, win.path) + ":" + std::to_string(i + 1) + " holds " + what +
                            std::string(kSpansSeasons)};
}

// The result lines of WIN.FIL the standings count, as the review reads them (up to a blank line,
// a result a game at most); nothing but a refusal when they span seasons.
std::variant<ResultLines, NoStandings> counted_lines(const fs::path& dir, const WinFile& win,
                                                     const PoolConfig& config,
                                                     int& unfinished_period) {
  ResultLines lines;
  std::map<int, std::size_t> seen;  // period -> the line (from 1) that holds its results
  const int current = config.current_period;
  const std::size_t end = win.results_end();
  for (std::size_t i = 0; i < end; ++i) {
    const std::string_view text = pool_io::without_line_end(win.lines[i]);
    const int period = period_of_line(text);
    if (period < 1 || !is_line_of_period(text, period)) continue;  // no result line
    const std::string results = "results of period " + std::to_string(period);
    if (period > current) {
      return spans_seasons(dir, win, i,
                           results + ", past the current period " + std::to_string(current));
    }
    if (period == current && config.status_letter() != 'W') {
      return spans_seasons(dir, win, i,
                           results + ", the current period, while POOL.CFG's status is not W");
    }
    if (const auto [first, added] = seen.try_emplace(period, i + 1); !added) {
      return spans_seasons(
          dir, win, i,
          results + " again (line " + std::to_string(first->second) + " holds them too)");
    }
    if (period == current) {
      unfinished_period = period;
      continue;
    }
    lines[period] = std::string(text);
  }
  return lines;
}

int marks_of(std::string_view result_line) {
  return static_cast<int>(result_line.size() - result_line.find('-') - 1);
}

// A player's right picks in each counted period, as the update scores them: the first pick line
// of the period against its results; none for a period without picks.
std::vector<int> rights_of(PlayerFile& file, const ResultLines& results) {
  std::vector<int> rights;
  for (const auto& [period, result] : results) {
    const std::string* picks = file.pick_line(period);
    rights.push_back(picks != nullptr ? count_correct(*picks, result) : 0);
  }
  return rights;
}

struct PlayerRow {
  PlayerStanding standing;
  std::vector<int> rights;  // by counted period
};

// Every player file the door's scans reach, in number order; a refusal when one cannot be read.
std::variant<std::vector<PlayerRow>, NoStandings> player_rows(const fs::path& dir,
                                                              const ResultLines& results,
                                                              int games) {
  std::vector<PlayerRow> rows;
  std::optional<NoStandings> unread;
  scan_player_files(dir, 0, [&](unsigned, ReadResult<PlayerFile>& file) {
    if (!file) {
      unread = NoStandings{kExitUsage, "cannot read " + shown_path(dir, file.error().file)};
      return false;
    }
    PlayerRow row{{std::string(trimmed_name(file->name_line())), file->name(), games, 0, 0, 0},
                  rights_of(*file, results)};
    for (int right : row.rights) row.standing.right += right;
    row.standing.percent = pick_percentage(row.standing.right, games);
    rows.push_back(std::move(row));
    return true;
  });
  if (unread) return *unread;
  return rows;
}

// Each counted period's best pickers, recomputed as the update finds them.
std::vector<PeriodPicker> period_pickers(const ResultLines& results,
                                         const std::vector<PlayerRow>& rows) {
  std::vector<PeriodPicker> pickers;
  std::size_t k = 0;
  for (const auto& [period, result] : results) {
    int best = 0;
    for (const PlayerRow& row : rows) best = best_count_after(best, row.rights[k]);
    const int games = marks_of(result);
    for (const PlayerRow& row : rows) {
      const int right = row.rights[k];
      if (!earns_record(right, best)) continue;
      pickers.push_back({period, row.standing.name, right, games, pick_percentage(right, games)});
    }
    ++k;
  }
  return pickers;
}

// Best first; a stable sort keeps the ties in player-file order, and they share a place.
std::vector<PlayerStanding> ranked(std::vector<PlayerRow> rows) {
  std::stable_sort(rows.begin(), rows.end(), [](const PlayerRow& a, const PlayerRow& b) {
    return a.standing.right > b.standing.right;
  });
  std::vector<PlayerStanding> players;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    PlayerStanding standing = std::move(rows[i].standing);
    const bool tied = i > 0 && standing.right == players.back().right;
    standing.place = tied ? players.back().place : static_cast<int>(i + 1);
    players.push_back(std::move(standing));
  }
  return players;
}

// WIN.FIL's lines that count; none when there is no WIN.FIL yet.
std::variant<ResultLines, NoStandings> read_results(const fs::path& dir, const PoolConfig& config,
                                                    int& unfinished_period) {
  ReadResult<WinFile> win = read_win_file(dir);
  if (!win) {
    if (win.error().kind == ReadError::Kind::MISSING) return ResultLines{};
    return NoStandings{kExitUsage, "cannot read " + shown_path(dir, win.error().file)};
  }
  return counted_lines(dir, *win, config, unfinished_period);
}

}  // namespace

std::variant<SeasonStandings, NoStandings> season_standings(const fs::path& dir) {
  const ReadResult<PoolConfig> config = read_pool_config(dir);
  if (!config) return NoStandings{kExitUsage, "cannot read " + shown_path(dir, "POOL.CFG")};
  SeasonStandings standings;
  standings.sport_letter = config->sport_letter();
  auto results = read_results(dir, *config, standings.unfinished_period);
  if (auto* refused = std::get_if<NoStandings>(&results)) return *refused;
  const ResultLines& lines = std::get<ResultLines>(results);
  for (const auto& [period, result] : lines) {
    standings.periods.push_back(period);
    standings.games += marks_of(result);
  }
  auto rows = player_rows(dir, lines, standings.games);
  if (auto* refused = std::get_if<NoStandings>(&rows)) return *refused;
  standings.pickers = period_pickers(lines, std::get<std::vector<PlayerRow>>(rows));
  standings.players = ranked(std::move(std::get<std::vector<PlayerRow>>(rows)));
  return standings;
}

int standings_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  static constexpr Subcommand kStandings{"standings", kStandingsArguments, "", nullptr};
  int code = kExitDone;
  const auto line = read_pool_command_line(kStandings, args, {"--ansi"}, out, err, code);
  if (!line) return code;
  if (!pool_folder_readable(kStandings.name, line->dir, err)) return kExitUsage;
  const auto standings = season_standings(line->dir);
  if (const auto* none = std::get_if<NoStandings>(&standings)) {
    err << "qpoolctl standings: " << none->message << "\n";
    return none->code;
  }
  const bool ansi = !line->options.empty();
  const SeasonStandings& season = std::get<SeasonStandings>(standings);
  out << (ansi ? standings_bulletin(season) : standings_text(season));
  return kExitDone;
}

}  // namespace qpool::tools
