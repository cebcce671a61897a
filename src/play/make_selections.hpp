#pragma once
// Make selections: the caller picks team 1, team 2 or a tie for every game of the current period,
// one key per game, and confirms. Confirmed picks stay in memory until the caller quits.
#include "pool/session.hpp"

namespace qpool {

// Where a key of an entry screen leads.
enum class EntryNext { KEEP_READING, SHOW_MENU, START_AGAIN };

// Returns to the menu loop; a No at the confirmation draws the screen afresh inside.
void MAKE_SELECTIONS(Session& s);

void SEASON_OVER_NOTICE(Session& s);
void SELECTIONS_HEADING(Session& s);
EntryNext SELECTION_KEYS(Session& s);
EntryNext STORE_PICK(Session& s);
EntryNext CONFIRM_PICKS(Session& s);

}  // namespace qpool
