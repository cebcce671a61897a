// POOL.CFG: read once at the start of a run, written back whole at the end of a results update.
#include <algorithm>

#include "disk/files.hpp"
#include "disk/text_file.hpp"
#include "disk/whole_file.hpp"
#include "pool/pool_detail.hpp"
#include "pool/pool_io.hpp"
#include "pool/scoring.hpp"
#include "pool/update_journal.hpp"
#include "text/decimal.hpp"

namespace qpool {

namespace {

[[noreturn]] void abort_without_config(Session& s) {
  s.door.door_clear_screen();
  s.door.door_puts("Cannot find POOL.CFG - Program Aborting");
  end_program(1);
}

// Each line is kept whole as read, whatever its length, so that it goes back byte for byte.
void read_config_lines(disk::TextFile& file, PoolConfig& config) {
  // The order is that of the lines in the file, and SAVE_CONFIG joins them in the same order. A
  // missing line becomes empty text.
  for (std::string* line :
       {&config.status_line, &config.period_text, &config.updater_line, &config.sport_line}) {
    *line = pool_io::read_whole_line(file).value_or("");
  }
}

bool has_schedule(const Session& s, int period) {
  return disk::find_any_case(s.dir, std::to_string(period) + ".DAT").has_value();
}

}  // namespace

// True only when the status letter is W and the caller's name matches the third line. Fills
// s.config, on which pool_still_awaits_results and SAVE_CONFIG rely.
bool READ_POOL_CFG(Session& s) {
  end_if_call_ended(s.door);
  const auto path = disk::find_any_case(s.dir, "pool.cfg");
  if (!path) abort_without_config(s);
  auto file = disk::TextFile::open(*path);
  if (!file) detail::file_error(s, FileError::READ_POOL_CFG);
  PoolConfig& config = s.config;
  read_config_lines(*file, config);
  // Capped before the narrowing, so that 40000 becomes 32767 and not a negative period.
  config.current_period =
      static_cast<std::int16_t>(std::min(text::leading_decimal(config.period_text), 32767));
  config.season_over = config.status_letter() == 'C';
  return config.status_letter() == 'W' && names_equal(s.caller_name(), config.updater_line);
}

// Reads the file afresh into a local config, leaving s.config alone; false means that its period,
// capped the same way, differs from the one in memory.
bool pool_still_awaits_results(Session& s) {
  const auto path = disk::find_any_case(s.dir, "pool.cfg");
  auto file = path ? disk::TextFile::open(*path) : std::nullopt;
  if (!file) detail::file_error(s, FileError::READ_POOL_CFG);
  PoolConfig now;
  read_config_lines(*file, now);
  const int period = std::min(text::leading_decimal(now.period_text), 32767);
  return period == s.config.current_period;
}

void SAVE_CONFIG(Session& s) {
  detail::end_if_call_ended(s);
  PoolConfig& config = s.config;
  // The C written here is what READ_POOL_CFG turns into season_over in a later run.
  if (season_ends_at(config.current_period, has_schedule(s, config.current_period))) {
    config.status_line = "C\n";
  }
  // The period goes out from period_text, not from current_period, so a new period must already be
  // in the text.
  const std::string text =
      config.status_line + config.period_text + config.updater_line + config.sport_line;
  lock_pool(s, FileError::SAVE_CONFIG);
  const auto written =
      disk::replace_file(pool_io::pool_path(s.dir, "pool.cfg"), disk::to_dos_text(text));
  // The journal is ended only once the new file is in place; a failed write leaves before that,
  // and file_error releases the lock.
  if (written != disk::Replaced::OK) detail::file_error(s, FileError::SAVE_CONFIG);
  detail::end_update_journal(s);
  unlock_pool(s);
  end_program(0);
}

}  // namespace qpool
