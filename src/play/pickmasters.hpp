#pragma once
// The pickmasters: the records of TOP_PICK.FIL with the best percentage ever reached, under a
// framed banner, shown to a caller who leaves the door.
#include <cstdint>

#include "pool/session.hpp"

namespace qpool {

// Shows nothing when there is no TOP_PICK.FIL; returns to the quit of the main menu.
void SHOW_PICKMASTERS(Session& s);

void PICKMASTER_BANNER(Session& s);
void GET_PICKMASTERS(Session& s);
void PICKMASTER_PAUSE(Session& s, std::int16_t entries);

}  // namespace qpool
