#pragma once
// The records of the pool's files in memory. What they hold is read, written and shown byte for
// byte as the files and screens have it: texts keep their line ends where the files' readers keep
// them.
#include <array>
#include <cstdint>
#include <string>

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

struct TopPickRecord {
  std::string name, period, correct, percent;
};

}  // namespace qpool
