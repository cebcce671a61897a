#pragma once
// The main menu: where a caller spends the call between features. The menu is one loop: the
// features (and the instructions) return when they are done, and the loop draws the menu again,
// so that any number of choices leaves the program no deeper in calls than the first.
#include "pool/session.hpp"

namespace qpool {

// Runs once after the start-up screens: a locked pool or one awaiting results shows its notice and
// ends the program; otherwise the menu runs until the caller quits or the call ends.
void ENTER_MAIN_MENU(Session& s);

// Draws the menu (the colour layout for a caller with colour, else the plain one) and runs
// MENU_KEYS; returns once the chosen feature has returned.
void MAIN_MENU(Session& s);

// Waits for a menu key and runs its feature; keys that choose nothing are passed over without a
// redraw. Q ends the program through the farewell screen.
void MENU_KEYS(Session& s);

}  // namespace qpool
