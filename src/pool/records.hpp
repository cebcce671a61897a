#pragma once
// The pool's records in memory. What they hold is read, written and shown byte for byte as the
// files and screens have it: texts keep their line ends where the files' readers keep them.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qpool {

// Status letters of POOL.CFG line 1.
enum class PoolStatus : char { OPEN = 'U', AWAITING_RESULTS = 'W', LOCKED = 'L', COMPLETE = 'C' };

struct PoolConfig {
  std::string status_line;   // the letter and its line end
  std::string period_text;   // the digits and their line end
  std::string updater_line;  // the updater's name and its line end
  std::string sport_line;    // the sport letter and its line end
  std::int16_t current_period = 0;
  bool season_over = false;

  char status_letter() const { return status_line.empty() ? '\0' : status_line[0]; }
  char sport_letter() const { return sport_line.empty() ? '\0' : sport_line[0]; }
};

// One period's schedule: slot 0 the title, slots 1-15 the games, each as read with its line end.
struct PeriodSchedule {
  std::string PERIOD_STRING;  // the file name, such as 12.DAT
  std::array<std::string, 16> slots;
  std::int16_t game_count = 0;

  const std::string& title() const { return slots[0]; }
  const std::string& game(int k) const { return slots[static_cast<std::size_t>(k)]; }
};

struct PlayerState {
  std::string OLDUSER;  // the caller's player file name, such as 3.usr
  char player_is_new = 'Y';
  std::string pick_line;  // the caller's PeriodLine for the period in hand, with its line end
  char has_picks = 'N';
  char line_in_file = 'N';
};

struct TopPickRecord {
  std::string name, period, correct, percent;
};

// What the scoring scan of a period learnt for the record scan that follows it: the file numbers
// of the players holding the best count. Bounded, so that memory never grows with the number of
// players: past kMost ties the record scan goes over every file again.
struct BestPickers {
  static constexpr std::size_t kMost = 1024;
  std::vector<std::uint16_t> numbers;
  bool complete = false;
  std::int16_t period = -1;
  std::int16_t best = 0;
};

// Shared by the two entry screens (make selections and the results update).
struct EntryState {
  std::int16_t write_index = 0;
  std::int16_t entered_count = 0;
  std::int16_t pick_echo_row = 6;
  std::int16_t result_echo_row = 6;
};

}  // namespace qpool
