#pragma once
// Review previous periods: the caller names an earlier, scored period and sees its games with the
// caller's picks beside the winners. The current period's working data is borrowed and given back.
#include <cstdint>

#include "pool/session.hpp"

namespace qpool {

// Returns to the menu loop; an entry of a single blank or more than three characters asks again.
void REVIEW_PERIOD(Session& s);

// Lists the period in current_period, then puts `current_period` back before the final prompt.
void SHOW_REVIEW(Session& s, std::int16_t current_period);
void REVIEW_HEADING(Session& s);

}  // namespace qpool
