#include "pool/data/schedule_file.hpp"

#include "disk/files.hpp"
#include "pool/data/pool_io.hpp"

namespace qpool {

namespace {

// A slot holds at most 43 characters and a line end; the rest of a longer line is dropped
// rather than shown as a game of its own.
std::string slot_text(std::string_view line) {
  line = pool_io::without_line_end(line);
  return std::string(line.substr(0, kScheduleLineWidth)) + "\n";
}

// Fills the slots from the file's lines.
void load_slots(ScheduleFile& file) {
  PeriodSchedule& schedule = file.schedule;
  std::size_t filled = 0;
  for (std::size_t i = 0; i < file.lines.size() && filled < schedule.slots.size(); ++i) {
    if (is_blank_schedule_line(file.lines[i])) continue;
    schedule.slots[filled] = slot_text(file.lines[i]);
    file.slot_lines[filled++] = i + 1;
  }
  schedule.game_count = static_cast<std::int16_t>(filled == 0 ? 0 : filled - 1);
}

}  // namespace

std::string schedule_file_name(int period) { return std::to_string(period) + ".DAT"; }

bool has_schedule(const std::filesystem::path& dir, int period) {
  return disk::find_any_case(dir, schedule_file_name(period)).has_value();
}

bool is_blank_schedule_line(std::string_view line) {
  return line.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

Teams teams_of(std::string_view game_line) {
  const std::size_t comma = game_line.find(',');
  if (comma == std::string_view::npos) return {game_line, {}, false};
  return {game_line.substr(0, comma), game_line.substr(comma + 1), true};
}

ReadResult<ScheduleFile> read_schedule(const std::filesystem::path& dir, int period) {
  const std::string name = schedule_file_name(period);
  auto read = pool_io::read_pool_file(dir, name);
  if (!read) return read.error();
  ScheduleFile file{std::move(read->path), std::move(read->lines), {}, {}};
  file.schedule.PERIOD_STRING = name;
  load_slots(file);
  // A title without games loads, and the screens say that the period has no games.
  if (file.slot_lines[0] == 0) {
    return ReadError{ReadError::Kind::NO_RECORD, file.path, 0, "holds no title and no games"};
  }
  return file;
}

}  // namespace qpool
