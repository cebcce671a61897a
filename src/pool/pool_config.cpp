// POOL.CFG: read once at the start of a run, written back whole at the end of a results update.
#include "disk/whole_file.hpp"
#include "pool/data/pool_config_file.hpp"
#include "pool/data/pool_io.hpp"
#include "pool/data/schedule_file.hpp"
#include "pool/data/scoring.hpp"
#include "pool/pool_detail.hpp"
#include "pool/update_journal.hpp"

namespace qpool {

namespace {

[[noreturn]] void abort_without_config(Session& s) {
  s.door.door_clear_screen();
  s.door.door_puts("Cannot find POOL.CFG - Program Aborting");
  end_program(1);
}

}  // namespace

bool READ_POOL_CFG(Session& s) {
  end_if_call_ended(s.door);
  ReadResult<PoolConfig> read = read_pool_config(s.dir);
  if (!read && read.error().kind == ReadError::Kind::MISSING) abort_without_config(s);
  s.config = detail::read_or_file_error(s, std::move(read), FileError::READ_POOL_CFG);
  const PoolConfig& config = s.config;
  // The updater is known by the BBS's own bytes of his name, not by the blanked copy players are.
  return config.status_letter() == 'W' &&
         names_equal_as_written(s.bbs_caller_name(), config.updater_line);
}

bool pool_still_awaits_results(Session& s) {
  const PoolConfig now =
      detail::read_or_file_error(s, read_pool_config(s.dir), FileError::READ_POOL_CFG);
  return now.current_period == s.config.current_period;
}

void SAVE_CONFIG(Session& s) {
  detail::end_if_call_ended(s);
  PoolConfig& config = s.config;
  if (season_ends_at(config.current_period, has_schedule(s.dir, config.current_period))) {
    config.status_line = "C\n";
  }
  const std::string text =
      config.status_line + config.period_text + config.updater_line + config.sport_line;
  lock_pool(s, FileError::SAVE_CONFIG);
  const auto written =
      disk::replace_file(pool_io::pool_path(s.dir, kPoolConfigName), disk::to_dos_text(text));
  if (written != disk::Replaced::OK) detail::file_error(s, FileError::SAVE_CONFIG);
  detail::end_update_journal(s);
  unlock_pool(s);
  end_program(0);
}

}  // namespace qpool
