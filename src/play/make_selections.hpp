#pragma once
// Make selections: the caller picks team 1, team 2 or a tie for every game of the current period,
// one key per game, and confirms. Confirmed picks stay in memory until the caller quits.
#include "play/entry_screen.hpp"
#include "pool/session.hpp"

namespace qpool {

// Returns to the menu loop; a No at the confirmation draws the screen afresh inside.
void MAKE_SELECTIONS(Session& s);

void SEASON_OVER_NOTICE(Session& s);
EntryNext SELECTION_KEYS(Session& s);
EntryNext CONFIRM_PICKS(Session& s);

}  // namespace qpool
