#pragma once
// The farewell screen that ends every orderly call (the caller quitting the main menu, the updater
// quitting the results update), and the centring the title and farewell screens share.
#include <string_view>

#include "pool/session.hpp"

namespace qpool {

// (80 - L) / 2 blanks, each with door_putc, then the text with door_puts, line end and all; L is
// the length without the line end.
void send_centred(door::Door& door, std::string_view text);

// "Thanks for playing", the game's title, "on" and the BBS's name, held 6 seconds; then the screen
// is cleared and the program ends with code 0.
[[noreturn]] void SHOW_FAREWELL(Session& s);

}  // namespace qpool
