/*
 * Waits for keys by polling, builds the yes/no answer on that wait, and formats text for the door.
 */
#include "play/prompts.hpp"

#include <cstdarg>
#include <cstdio>

#include "pool/program_end.hpp"
#include "text/letter_case.hpp"

namespace qpool {

char wait_for_game_key(Session& s) {
  for (;;) {
    const std::uint16_t key = s.door.door_inkey();
    // The call is checked after each poll and before the key is looked at: a lost call that gives
    // no keys would otherwise keep this loop polling for ever.
    end_if_call_ended(s.door);
    if (key != 0) return s.last_key = text::upper_cased(static_cast<char>(key & 0xFF));
  }
}

std::uint16_t ASK_YES_NO(Session& s) {
  for (;;) {
    const char key = wait_for_game_key(s);
    if (key == 'Y' || key == '\r') return 1;
    if (key == 'N') return 0;
  }
}

void PRINT_TO_DOOR(door::Door& door, const char* format, ...) {
  char buffer[84];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  door.door_puts(buffer);
}

}  // namespace qpool
