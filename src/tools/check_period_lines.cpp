// The check of the files that hold period lines: the player files (a name, then a pick line per
// period) and WIN.FIL (a result line per scored period).
#include <map>
#include <set>

#include "pool/data/line_rules.hpp"
#include "pool/data/player_file.hpp"
#include "pool/data/pool_io.hpp"
#include "pool/data/schedule_file.hpp"
#include "pool/data/win_file.hpp"
#include "tools/check_parts.hpp"

namespace qpool::tools::check_parts {

namespace {

// The marks the line holds are one per game of its period's schedule, when that loads.
void check_mark_count(const PoolFacts& facts, const PeriodLineCheck& check, int period,
                      std::size_t marks, Findings& findings) {
  const auto games = facts.game_counts.find(period);
  if (games == facts.game_counts.end() || marks == static_cast<std::size_t>(games->second)) return;
  const auto count = static_cast<std::size_t>(games->second);
  const std::string what(check.what);
  std::string message = counted(marks, what) + " for the " + counted(count, "game") +
                        " of period " + std::to_string(period) + " (" + schedule_file_name(period) +
                        "): ";
  if (marks > count) {
    message += "the " + what + "s past game " + std::to_string(count) + " stand for no game";
  } else if (check.what == "pick") {
    message += "the door shows no pick for game " + std::to_string(marks + 1) +
               " and after, and scores none";
  } else {
    message += "the review shows no result for game " + std::to_string(marks + 1) +
               " and after, and no pick of them scores";
  }
  findings.add(check.file, check.line, message);
}

// A count of lines after a blank line that ends a list.
std::size_t lines_after_blank(const std::vector<std::string>& lines, std::size_t blank) {
  return blank + 1 < lines.size() ? lines.size() - blank - 1 : 0;
}

}  // namespace

bool check_line_period(const PeriodLineCheck& check, std::string_view line, Findings& findings) {
  const std::string_view text = line.substr(0, line.find('-'));
  const int period = period_of_line(line);
  const std::string what(check.what);
  if (period < 1) {
    findings.add(check.file, check.line,
                 "the period " + shown(text) + " is not a number 1 to 99: the door never takes " +
                     "this line for a period's " + what + "s");
    return false;
  }
  if (text.find_first_not_of("0123456789") != std::string_view::npos) {
    findings.add(check.file, check.line,
                 "the period " + shown(text) + " holds more than digits: the door takes the " +
                     "line for period " + std::to_string(period));
  }
  return true;
}

void check_marks(const PoolFacts& facts, const PeriodLineCheck& check, std::string_view line,
                 Findings& findings) {
  const std::string_view marks = line.substr(line.find('-') + 1);
  const int period = period_of_line(line);
  const std::string what(check.what);
  if (marks.size() > kMostMarks) {
    findings.add(check.file, check.line,
                 "more than 15 " + what + "s: the door never takes this line for period " +
                     std::to_string(period));
    return;
  }
  for (std::size_t k = 0; k < marks.size(); ++k) {
    if (check.allowed.find(marks[k]) != std::string_view::npos) continue;
    findings.add(check.file, check.line,
                 what + " " + std::to_string(k + 1) + " is " + shown(marks.substr(k, 1)) +
                     ", not " +
                     (check.what == "pick" ? "1, 2 or T: it never scores"
                                           : "1, 2, T or U: no pick matches it"));
    break;
  }
  check_mark_count(facts, check, period, marks.size(), findings);
}

namespace {

void check_player_name(PlayerFile& file, std::map<std::string, std::string>& owners,
                       Findings& findings) {
  const std::string_view name = trimmed_name(file.name_line());
  if (name.empty()) {
    findings.add(file.name(), 1,
                 "no name: no caller is found in this file, yet a results update scores its "
                 "picks");
    return;
  }
  if (name.size() > kNameWidth) {
    findings.add(file.name(), 1,
                 "the name has " + std::to_string(name.size()) +
                     " characters, more than 28: no caller's name from the BBS is that long, so "
                     "no call finds this file, yet a results update scores its picks");
  }
  const auto [owner, first] = owners.try_emplace(name_key(name), file.name());
  if (first) return;
  findings.add(file.name(), 1,
               "the name " + shown(name) + " is also " + owner->second +
                   "'s: a caller of that name is found in " + owner->second +
                   " alone, so this file's picks are never loaded or saved, yet a results "
                   "update scores them too");
}

void check_pick_line(const PoolFacts& facts, PlayerFile& file, std::size_t i, Findings& findings) {
  const std::vector<std::string>& lines = file.lines();
  const std::string_view text = pool_io::without_line_end(lines[i]);
  if (text.find('-') == std::string_view::npos) {
    findings.add(file.name(), i + 1,
                 "not a pick line (a period, a minus sign, a pick per game): the door passes "
                 "over it");
    return;
  }
  const PeriodLineCheck check{file.name(), i + 1, "pick", "12T"};
  if (!check_line_period(check, text, findings)) return;
  const int period = period_of_line(text);
  const auto first = line_of_period(lines, 1, period);
  if (is_line_of_period(text, period) && first && *first != i) {
    findings.add(file.name(), i + 1,
                 "a second pick line of period " + std::to_string(period) +
                     ": the door reads only line " + std::to_string(*first + 1));
    return;
  }
  if (const auto current = facts.current_period(); current && period > *current) {
    findings.add(file.name(), i + 1,
                 "picks of period " + std::to_string(period) + ", past the current period " +
                     std::to_string(*current) +
                     ": left from an earlier season, they are taken for this player's picks "
                     "when that period opens");
  }
  check_marks(facts, check, text, findings);
}

void check_pick_lines(const PoolFacts& facts, PlayerFile& file, Findings& findings) {
  const std::vector<std::string>& lines = file.lines();
  const std::size_t end = list_end(lines, 1);
  for (std::size_t i = 1; i < end; ++i) check_pick_line(facts, file, i, findings);
  if (const std::size_t hidden = lines_after_blank(lines, end); hidden > 0) {
    findings.add(file.name(), end + 1,
                 "a blank line: the door reads no pick line after it, so what follows (" +
                     counted(hidden, "line") +
                     ") is never seen, and the player's next save drops it");
  }
}

// Player files the scan never reaches: past its gap, or named otherwise than the door names them.
void check_unseen_files(const PoolFacts& facts, const PlayerScanEnd& end,
                        const std::map<std::uint64_t, std::string>& seen, Findings& findings) {
  bool past_gap_told = false;
  for (const pool_io::NumberedFile& file : pool_io::numbered_files(facts.dir, ".usr")) {
    const auto read = seen.find(file.number);
    if (read != seen.end() && read->second == file.name) continue;
    const std::string number = std::to_string(file.number);
    if (!file.door_spelling) {
      findings.whole(file.name, "never found: the door looks for player " + number + " as " +
                                    pool_io::player_file_name(static_cast<unsigned>(file.number)));
    } else if (read != seen.end()) {
      findings.whole(file.name,
                     "never found: the door reads " + read->second + " for player " + number);
    } else if (!past_gap_told && end.how == PlayerScanEnd::How::GAP) {
      past_gap_told = true;
      findings.whole(file.name, "never found: there is no " +
                                    pool_io::player_file_name(end.number) +
                                    ", and every scan of the player files stops at that gap, so "
                                    "this file and those after it are never seen");
    }
  }
}

}  // namespace

void check_player_files(const PoolFacts& facts, Findings& all) {
  Findings findings;
  std::map<std::string, std::string> owners;  // name key -> the first file of that name
  std::map<std::uint64_t, std::string> seen;  // number -> the name of the file the scan read
  const PlayerScanEnd end =
      scan_player_files(facts.dir, 0, [&](unsigned n, ReadResult<PlayerFile>& file) {
        if (!file) {
          const std::string name = file.error().file.filename().string();
          seen[n] = name;
          findings.whole(name,
                         "cannot be read: a scan of the player files (for a caller, or a results "
                         "update) ends there with a file error");
          return true;
        }
        seen[n] = file->name();
        check_player_name(*file, owners, findings);
        check_pick_lines(facts, *file, findings);
        return true;
      });
  check_unseen_files(facts, end, seen, findings);
  append_in_file_order(findings, all);
}

namespace {

void check_result_line(const PoolFacts& facts, const WinFile& win, std::size_t i,
                       const std::string& name, Findings& findings) {
  const std::string_view text = pool_io::without_line_end(win.lines[i]);
  if (text.find('-') == std::string_view::npos) {
    findings.add(name, i + 1,
                 "not a result line (a period, a minus sign, a result per game): the review "
                 "passes over it");
    return;
  }
  const PeriodLineCheck check{name, i + 1, "result", "12TU"};
  if (!check_line_period(check, text, findings)) return;
  const int period = period_of_line(text);
  const auto taken = win.result_line_of(period);
  if (is_line_of_period(text, period) && taken && *taken != i) {
    findings.add(name, i + 1,
                 "another result line of period " + std::to_string(period) +
                     ": the review shows line " + std::to_string(*taken + 1) + "'s results only");
    return;
  }
  if (const auto current = facts.current_period()) {
    if (period > *current) {
      findings.add(name, i + 1,
                   "results of period " + std::to_string(period) + ", past the current period " +
                       std::to_string(*current) + ": left from an earlier season");
    } else if (period == *current && facts.status_letter() != 'W') {
      findings.add(name, i + 1,
                   "results of period " + std::to_string(period) +
                       ", the current period, while POOL.CFG's status is not W: left from an "
                       "earlier season (an update that did not finish leaves one only under W)");
    }
  }
  check_marks(facts, check, text, findings);
}

}  // namespace

void check_win_file(const PoolFacts& facts, Findings& findings) {
  ReadResult<WinFile> read = read_win_file(facts.dir);
  if (!read) {
    const auto current = facts.current_period();
    if (read.error().kind == ReadError::Kind::UNREADABLE) {
      findings.whole(read.error().file.filename().string(),
                     "cannot be read: the review ends the call with a file error");
    } else if (current && *current > 1) {
      findings.whole("WIN.FIL", "missing: the review of periods 1 to " +
                                    std::to_string(*current - 1) +
                                    " ends the call with a file error");
    }
    return;
  }
  const std::string name = read->path.filename().string();
  const std::size_t end = read->results_end();
  for (std::size_t i = 0; i < end; ++i) check_result_line(facts, *read, i, name, findings);
  if (const std::size_t hidden = lines_after_blank(read->lines, end); hidden > 0) {
    findings.add(name, end + 1,
                 "a blank line: the review reads no result line after it, so what follows (" +
                     counted(hidden, "line") + ") is never shown");
  }
}

}  // namespace qpool::tools::check_parts
