#pragma once
// The small routines the game's screens share: the key wait of the game's loops, the yes/no
// reader and formatted output.
#include <cstdint>

#include "pool/session.hpp"

namespace qpool {

// Polls door_inkey until a key comes and keeps it, upper-cased, in `last_key`; an ended call
// ends the program at the first poll that sees it.
char wait_for_game_key(Session& s);

// Waits for Y, Enter (yes) or N (no); other keys are passed over. Shows nothing itself.
std::uint16_t ASK_YES_NO(Session& s);

// Formats into an 84-byte buffer (a longer result is cut, never overflowed) and sends it.
void PRINT_TO_DOOR(door::Door& door, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace qpool
