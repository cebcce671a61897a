/*
 * Loads the raw lines of the pool's configuration, derives the current period and the season-over
 * flag from them, and maps a sport letter to its heading word.
 */
#include "pool/data/pool_config_file.hpp"

#include <algorithm>

#include "disk/files.hpp"
#include "disk/text_file.hpp"
#include "pool/data/pool_io.hpp"
#include "text/decimal.hpp"

namespace qpool {

std::string_view sport_word(char sport_letter) {
  switch (sport_letter) {
    case 'F':
      return " FOOTBALL ";
    case 'B':
      return " BASEBALL ";
    case 'H':
      return " BASKETBALL ";
    default:
      return " POOL DOOR ";
  }
}

std::int16_t config_period(std::string_view period_text) {
  // The cap comes before the cast: 40000 gives 32767, where narrowing it directly would give a
  // negative number.
  return static_cast<std::int16_t>(std::min(text::leading_decimal(period_text), 32767));
}

ReadResult<PoolConfig> read_pool_config(const std::filesystem::path& dir) {
  const auto path = disk::find_any_case(dir, kPoolConfigName);
  if (!path) return file_not_read(dir / "POOL.CFG", false);
  auto file = disk::TextFile::open(*path);
  if (!file) return file_not_read(*path, true);
  PoolConfig config;
  for (std::string* line :
       {&config.status_line, &config.period_text, &config.updater_line, &config.sport_line}) {
    *line = pool_io::read_whole_line(*file).value_or("");
  }
  config.current_period = config_period(config.period_text);
  config.season_over = config.status_letter() == 'C';
  return config;
}

}  // namespace qpool
