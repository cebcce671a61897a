#pragma once
// What one run of the door holds besides the records of the pool's files: the caller's player
// data, the best pickers a scoring scan found, the state of the entry screens.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pool/data/records.hpp"
#include "pool/data/scoring_ties.hpp"

namespace qpool {

struct PlayerState {
  std::string OLDUSER;  // the caller's player file name, such as 3.usr
  char player_is_new = 'Y';
  std::string pick_line;  // the caller's PeriodLine for the period in hand, with its line end
  char has_picks = 'N';
  char line_in_file = 'N';
};

// What the scoring scan of a period found for the records that follow it: the players holding the
// best count, in file order. Memory never grows with the number of players: past kMost names, or
// kMostBytes of them, the names go to a spill file (see TiedPickers).
struct BestPickers {
  static constexpr std::size_t kMost = 1024;
  static constexpr std::size_t kMostBytes = 64 * 1024;
  std::optional<TiedPickers> ties;
  std::int16_t period = -1;  // the period whose scan ended whole; -1 when none did
};

// Shared by the two entry screens (make selections and the results update).
struct EntryState {
  std::int16_t write_index = 0;
  std::int16_t entered_count = 0;
  std::int16_t pick_echo_row = 6;
  std::int16_t result_echo_row = 6;
};

}  // namespace qpool
