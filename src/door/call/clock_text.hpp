#pragma once
// The door's clock texts and minute arithmetic: HH:MM:SS, MM/DD/YY, minutes since midnight.
#include <string>
#include <string_view>

#include "pc/clock.hpp"

namespace qpool::door {

std::string read_clock_text(const pc::WallTime& now);  // HH:MM:SS
std::string read_date_text(const pc::WallTime& now);   // MM/DD/YY
// Characters 1-2 as hours and 4-5 as minutes; HH:MM and HH:MM:SS both work.
int hhmm_to_minutes(std::string_view text);

}  // namespace qpool::door
