#pragma once
// The parts of qpoolctl check, one per kind of pool file, and what they share: the findings
// gathered so far and what the files read earlier say about the pool.
#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pool/data/records.hpp"
#include "tools/check.hpp"

namespace qpool::tools::check_parts {

class Findings {
 public:
  void add(std::string file, std::size_t line, std::string message) {
    list_.push_back({std::move(file), line, std::move(message)});
  }
  void whole(std::string file, std::string message) { add(std::move(file), 0, std::move(message)); }
  std::vector<Finding> take() { return std::move(list_); }

 private:
  std::vector<Finding> list_;
};

// What the checks of one file learn for the checks of the others.
struct PoolFacts {
  std::filesystem::path dir;
  std::optional<PoolConfig> config;  // nothing when POOL.CFG cannot be read
  std::map<int, int> game_counts;    // the games of each period whose schedule loads

  // The current period, when POOL.CFG gives one a season may have (1 to 99).
  std::optional<int> current_period() const;
  char status_letter() const { return config ? config->status_letter() : '\0'; }
};

// `text` between quotes, every byte that is not printable ASCII written as \xNN.
std::string shown(std::string_view text);
// The first control character of `text` (below 20h, or 7Fh), as "1Bh at column 5" counting
// columns from `first_column`; nothing when there is none.
std::optional<std::string> control_character(std::string_view text, std::size_t first_column);

// "1 game", "3 games".
std::string counted(std::size_t count, std::string_view what);
// The findings of `from` added to `to` by the number of their file (12.DAT after 2.DAT), each
// file's by line.
void append_in_file_order(Findings& from, Findings& to);

void check_pool_config(PoolFacts& facts, Findings& findings);
void check_schedules(PoolFacts& facts, Findings& findings);
void check_player_files(const PoolFacts& facts, Findings& findings);
void check_win_file(const PoolFacts& facts, Findings& findings);
void check_top_pick_file(const PoolFacts& facts, Findings& findings);
void check_left_files(const PoolFacts& facts, Findings& findings);

// The marks of a PeriodLine that holds a minus sign (the text after it, without the line end),
// checked against the games of its period and the marks the line may hold ("12T" or "12TU").
// `what` names a mark in the findings: "pick" or "result".
struct PeriodLineCheck {
  std::string file;
  std::size_t line;
  std::string_view what;
  std::string_view allowed;
};
// The period before the minus sign of a PeriodLine: a finding when it is no period (and false:
// the line stands for none) or holds more than digits.
bool check_line_period(const PeriodLineCheck& check, std::string_view line, Findings& findings);
void check_marks(const PoolFacts& facts, const PeriodLineCheck& check, std::string_view line,
                 Findings& findings);

}  // namespace qpool::tools::check_parts
