#pragma once
// The farewell screen that ends every orderly call (the caller quitting the main menu, the updater
// quitting the results update), and the centring the title and farewell screens share.
#include <string_view>

#include "pool/session.hpp"

namespace qpool {

// The blanks that centre the line, each with door_putc, then the line with door_puts, line end and
// all; it is centred by its length without the line end.
void send_centred(door::Door& door, std::string_view line);

// "Thanks for playing", the game's title, "on" and the BBS's name, held 6 seconds; then the screen
// is cleared and the program ends with code 0.
[[noreturn]] void SHOW_FAREWELL(Session& s);

}  // namespace qpool
