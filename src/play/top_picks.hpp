#pragma once
// Top picks: every record of TOP_PICK.FIL, the best pickers of each scored period, sixteen to a
// page, in the order of the file.
#include <cstdint>

#include "pool/session.hpp"

namespace qpool {

// Returns to the menu loop.
void TOP_SCORE(Session& s);

void TOP_PICKS_HEADING(Session& s);
// The pause between pages; draws the heading again and gives the row of the next record.
std::int16_t TOP_PICKS_PAGE(Session& s);

}  // namespace qpool
