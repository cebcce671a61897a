#pragma once
// The two small routines the game's screens share: the yes/no reader and formatted output.
#include <cstdint>

#include "pool/session.hpp"

namespace qpool {

// Waits for Y, Enter (yes) or N (no); other keys are passed over. Shows nothing itself.
std::uint16_t ASK_YES_NO(Session& s);

// Formats into an 84-byte buffer (a longer result is cut, never overflowed) and sends it.
void PRINT_TO_DOOR(door::Door& door, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace qpool
