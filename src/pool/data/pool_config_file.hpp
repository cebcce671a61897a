#pragma once
// POOL.CFG as the door reads it: four lines, each kept whole as read with its line end, so that
// a results update writes them back byte for byte.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "pool/data/read_result.hpp"
#include "pool/data/records.hpp"

namespace qpool {

inline constexpr std::string_view kPoolConfigName = "pool.cfg";
// The most characters of the updater's name, line 3.
inline constexpr std::size_t kUpdaterWidth = 33;

// The sport word every heading puts after QUORVANDALE, blanks on both sides: the door's screens
// and the sysop's bulletins name the sport alike.
std::string_view sport_word(char sport_letter);

// The period a POOL.CFG period line stands for: its leading digits (none give 0), held at 32767.
std::int16_t config_period(std::string_view period_text);

// POOL.CFG of the pool's folder, its name in any case. A line the file lacks is empty.
ReadResult<PoolConfig> read_pool_config(const std::filesystem::path& dir);

}  // namespace qpool
