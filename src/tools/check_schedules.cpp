// The check of the period schedules: each file the door loads, line by line, and the numbers of
// the files (a gap ends the season early; a period before the current one without its schedule
// cannot be reviewed).
#include <set>

#include "pool/data/pool_io.hpp"
#include "pool/data/schedule_file.hpp"
#include "pool/data/scoring.hpp"
#include "tools/check_parts.hpp"

namespace qpool::tools::check_parts {

namespace {

// slot_lines holds, for each slot, the number of the line that filled it, counted from 1: slot 0
// is the title, slot k is game k, and 0 marks a slot no line filled. The loop stops at the first
// 0, so blank lines and lines past the last slot are not measured here.
void check_line_lengths(const ScheduleFile& file, const std::string& name, Findings& findings) {
  for (std::size_t slot = 0; slot < file.slot_lines.size() && file.slot_lines[slot] != 0; ++slot) {
    const std::size_t line = file.slot_lines[slot];
    const std::size_t length = pool_io::without_line_end(file.lines[line - 1]).size();
    if (length <= kScheduleLineWidth) continue;
    findings.add(name, line,
                 "the line has " + std::to_string(length) +
                     " characters, more than 43: the door shows only the first 43");
  }
}

// Looks at every line of the file, not just those in slots, so blank lines after the last game are
// found too.
void check_blank_lines(const ScheduleFile& file, const std::string& name, Findings& findings) {
  for (std::size_t i = 0; i < file.lines.size(); ++i) {
    if (!is_blank_schedule_line(file.lines[i])) continue;
    findings.add(name, i + 1, "a blank line: the door passes over it, though a schedule has none");
  }
  // The lines keep their line ends, which is what makes this test possible. The empty() test must
  // come first, since back() of an empty vector is undefined.
  if (!file.lines.empty() && !file.lines.back().ends_with('\n')) {
    findings.add(name, file.lines.size(),
                 "the last line has no line end: the door reads it as if it had one, though a "
                 "schedule ends every line");
  }
}

// The lines past the one that filled the last slot.
void check_game_count(const ScheduleFile& file, const std::string& name, Findings& findings) {
  // The last slot stays 0 when the file has too few games to fill it, and then there can be no
  // surplus line.
  const std::size_t last = file.slot_lines.back();
  if (last == 0) return;
  for (std::size_t i = last; i < file.lines.size(); ++i) {
    if (is_blank_schedule_line(file.lines[i])) continue;
    findings.add(name, i + 1,
                 "a 16th game: the door reads 15 games and ignores this line and those after it");
    // One finding covers the rest of the file, as its text speaks of the lines after it too.
    return;
  }
}

// `column` is where `text` starts in its line, counted from 1, so that a team in the middle of a
// line can be placed.
void check_text(const std::string& name, std::size_t line, std::string_view what,
                std::string_view text, std::size_t column, Findings& findings) {
  if (const auto control = control_character(text, column)) {
    findings.add(name, line,
                 std::string(what) + " holds a control character (" + *control +
                     "): it reaches every caller's screen as it stands");
  }
}

void check_team(const std::string& name, std::size_t line, int team, std::string_view text,
                std::size_t column, Findings& findings) {
  const std::string what = "team " + std::to_string(team);
  // The search gives npos for an empty text and for one of spaces alone, so both count as empty.
  if (text.find_first_not_of(' ') == std::string_view::npos) {
    findings.add(name, line,
                 what +
                     " is empty: the door shows the game with a blank where that team's name "
                     "goes");
    // A name of 30 spaces is thus reported once, as empty, and not as too long as well.
    return;
  }
  check_text(name, line, what, text, column, findings);
  if (text.size() <= kTeamWidth) return;
  // The test above keeps this unsigned subtraction from wrapping: a name of 24 characters is 24 -
  // 21 = 3 over.
  const std::string over = std::to_string(text.size() - kTeamWidth);
  findings.add(
      name, line,
      what + " has " + std::to_string(text.size()) +
          " characters, more than 21: the door shows it whole, and " +
          (team == 1 ? "the rest of the game's row moves " : "the brackets after it move ") + over +
          " columns right, away from the column where the pick is echoed");
}

void check_game(const std::string& name, std::size_t line, std::string_view game,
                Findings& findings) {
  const Teams teams = teams_of(game);
  if (!teams.has_comma) {
    findings.add(name, line,
                 "no comma between the teams: the door shows the whole line as team 1, against no "
                 "team 2");
  }
  check_team(name, line, 1, teams.first, 1, findings);
  // The second team starts after the first and its comma: a first team of 5 characters puts the
  // comma in column 6 and this text in column 7, which is 5 + 2. Without a comma this check is
  // skipped, or the same fault would be reported again as an empty team 2.
  if (teams.has_comma) check_team(name, line, 2, teams.second, teams.first.size() + 2, findings);
}

void check_slots(const ScheduleFile& file, const std::string& name, Findings& findings) {
  const PeriodSchedule& schedule = file.schedule;
  // The line end is cut off before the check, because CR and LF are control characters themselves.
  check_text(name, file.slot_lines[0], "the title", pool_io::without_line_end(schedule.title()), 1,
             findings);
  for (int k = 1; k <= schedule.game_count; ++k) {
    check_game(name, file.slot_lines[static_cast<std::size_t>(k)],
               pool_io::without_line_end(schedule.game(k)), findings);
  }
  if (schedule.game_count == 0) {
    findings.whole(name,
                   "a title and no games: the door shows \"There are no games in this period's "
                   "schedule.\", and the period's results can never be entered");
  }
}

// Runs the line checks on one schedule. One that cannot be read gets a single finding for the
// whole file and no entry in game_counts.
void check_schedule(PoolFacts& facts, int period, Findings& findings) {
  ReadResult<ScheduleFile> read = read_schedule(facts.dir, period);
  if (!read) {
    const ReadError& error = read.error();
    if (error.kind == ReadError::Kind::MISSING) return;  // gone since the folder was listed
    findings.whole(error.file.filename().string(), error.why + ": loading period " +
                                                       std::to_string(period) +
                                                       " ends the call with a file error");
    return;
  }
  const std::string name = read->path.filename().string();
  // Kept in the shared facts, which is why they are passed here without const.
  facts.game_counts[period] = read->schedule.game_count;
  check_blank_lines(*read, name, findings);
  check_line_lengths(*read, name, findings);
  check_game_count(*read, name, findings);
  check_slots(*read, name, findings);
}

// Files named like schedules that the door never loads.
void check_unread_names(const PoolFacts& facts, const std::vector<pool_io::NumberedFile>& files,
                        Findings& findings) {
  for (const pool_io::NumberedFile& file : files) {
    // The number is capped before it is narrowed to int. Otherwise 4294967301 would wrap to 5 with
    // a 32-bit int and pass for a period that is played; capped, it is 100000 and falls in the
    // first case below.
    const int period = static_cast<int>(std::min<std::uint64_t>(file.number, 100000));
    if (period < 1 || period > kLastPeriod) {
      findings.whole(file.name, "never played: a season's periods run from 1 to 99");
    } else if (!file.door_spelling) {
      findings.whole(file.name, "never read: the door loads period " + std::to_string(period) +
                                    " from " + schedule_file_name(period));
    } else if (const auto read = pool_io::pool_path(facts.dir, schedule_file_name(period));
               read.filename() != file.name) {
      // Reached when the number and the spelling are both good, but the path found for the period
      // leads to a file of another name.
      findings.whole(file.name, "never read: the door loads " + read.filename().string());
    }
  }
}

// The periods before the current one are reviewed from their schedules; from the current one on
// the season goes as far as the schedules go without a gap.
void check_numbers(const PoolFacts& facts, const std::set<int>& periods, Findings& findings) {
  // With no current period known, 1 is taken: the loop below then has nothing to do, and the
  // season is followed from its start.
  const int current = facts.current_period().value_or(1);
  for (int period = 1; period < current; ++period) {
    if (periods.contains(period)) continue;
    findings.whole(schedule_file_name(period), "missing: the review of period " +
                                                   std::to_string(period) +
                                                   " ends the call with a file error");
  }
  // Starts just before the current period and moves up while the next one can be played. With
  // current 3 and schedules 3, 4 and 6, it goes from 2 to 4 and stops, as 5 is missing.
  int last = current - 1;
  while (!season_ends_at(last + 1, periods.contains(last + 1))) ++last;
  // The first schedule beyond the gap: in that example the search past 5 finds 6. Nothing beyond
  // means that the season simply ends there, which is no finding.
  const auto after = periods.upper_bound(last + 1);
  if (after == periods.end()) return;
  findings.whole(schedule_file_name(*after),
                 "never played: there is no " + schedule_file_name(last + 1) +
                     ", so the season ends after period " + std::to_string(last) +
                     ", and this period and those after it are never opened");
}

}  // namespace

void check_schedules(PoolFacts& facts, Findings& findings) {
  const std::vector<pool_io::NumberedFile> files = pool_io::numbered_files(facts.dir, ".dat");
  // A set, so that two files with the same number lead to one check of that period, and so that
  // the periods are in order for the search in check_numbers.
  std::set<int> periods;
  for (const pool_io::NumberedFile& file : files) {
    if (file.door_spelling && file.number >= 1 && file.number <= kLastPeriod) {
      periods.insert(static_cast<int>(file.number));
    }
  }
  // Gathered apart from `findings`, so that only this check's own findings are put in order before
  // they join the others.
  Findings found;
  for (int period : periods) check_schedule(facts, period, found);
  check_unread_names(facts, files, found);
  check_numbers(facts, periods, found);
  append_in_file_order(found, findings);
}

}  // namespace qpool::tools::check_parts
