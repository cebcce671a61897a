#pragma once
// The scoring of a period in one pass over the player files: each file opened and read once, in
// number order up to the first number without a file, as every scan of them goes. The players at
// the best count are noted as the pass meets them, so that their records need no second look at
// their files.
#include <filesystem>
#include <optional>
#include <string_view>

#include "pool/data/scoring_ties.hpp"

namespace qpool {

// What a player file holds for the scoring of a period: its name (line 1, without its line end)
// and its first pick line of the period, when it has one.
struct PeriodPicks {
  std::string_view name;
  std::optional<std::string_view> pick_line;
};
// `bytes` as a player file; the views point into them.
PeriodPicks period_picks(std::string_view bytes, int period);

enum class ScoringFault {
  NONE,
  UNREADABLE,  // a player file is there but cannot be read: the pass stopped at it
  SPILL,       // the names at the best count could not be spilled to disk
};

// Scores every player file of `dir` for `period` against `result_line`, noting the players in
// `ties`, which keeps those at the best count. With `only_count`, only the players with exactly
// that many right picks are noted.
ScoringFault score_player_files(const std::filesystem::path& dir, int period,
                                std::string_view result_line, TiedPickers& ties,
                                std::optional<int> only_count = std::nullopt);

}  // namespace qpool
