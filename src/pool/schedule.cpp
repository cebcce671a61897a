// The schedule of a period: a title and up to 15 games, one file per period named "%d.DAT".
#include "disk/files.hpp"
#include "pool/pool_detail.hpp"
#include "pool/pool_io.hpp"

namespace qpool {

namespace {

constexpr std::size_t kLongestLine = 43;

// Editors leave blank lines (often at the end of a file); they are no games.
bool is_blank(std::string_view line) {
  return line.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// A slot holds at most 43 characters and a line end; the rest of a longer line is dropped
// rather than shown as a game of its own.
std::string slot_text(std::string_view line) {
  line = pool_io::without_line_end(line);
  return std::string(line.substr(0, kLongestLine)) + "\n";
}

}  // namespace

void TEAMLOAD(Session& s) {
  end_if_call_ended(s.door);
  PeriodSchedule& schedule = s.schedule;
  schedule.PERIOD_STRING = std::to_string(s.config.current_period) + ".DAT";
  const auto path = disk::find_any_case(s.dir, schedule.PERIOD_STRING);
  std::optional<disk::TextFile> file;
  if (path) file = disk::TextFile::open(*path);
  if (!file) detail::file_error(s, FileError::TEAMLOAD);
  schedule.game_count = 0;
  for (std::string& slot : schedule.slots) slot.clear();
  std::size_t filled = 0;
  while (filled < schedule.slots.size()) {
    const auto line = pool_io::read_whole_line(*file);
    if (!line) break;
    if (!is_blank(*line)) schedule.slots[filled++] = slot_text(*line);
  }
  file.reset();
  // A file without even a title holds no schedule: the sysop is told which file. A title without
  // games loads, and the screens say that the period has no games.
  if (filled == 0) detail::file_error(s, FileError::TEAMLOAD);
  schedule.game_count = static_cast<std::int16_t>(filled - 1);
}

}  // namespace qpool
