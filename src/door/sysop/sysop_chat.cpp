#include "door/sysop/sysop_chat.hpp"

namespace qpool::door {

namespace {
constexpr std::uint16_t kEsc = 0x1B;
constexpr std::uint16_t kCr = 0x0D;
constexpr std::uint16_t kLf = 0x0A;

// Both sides see every character typed, the typist's own echoed back; Enter starts a new line.
void show_typed(Door& door, std::uint16_t ch) {
  door.door_putc(ch);
  if (ch == kCr) door.door_putc(kLf);
}
}  // namespace

// Only the sysop ends the chat: an ESC from the caller is shown like any other character.
void sysop_chat(Door& door) {
  door.door_clear_screen();
  door.door_puts("Press (ESC) to end chat mode. Sysop chat active. ");
  door.door_newline();
  while (!door.call_ended()) {
    door.last_key_source = 0;
    if (const std::uint16_t c = door.door_get_remote_key(); c != 0) show_typed(door, c);
    const std::uint16_t k = door.door_get_local_key();
    if ((k & 0xFF) == 0) {
      // Neither side had anything: sleep as a key poll does, until input or a tick that counts;
      // not when the poll itself ended the call, which no tick may come to say again.
      if (door.last_key_source == 0 && !door.call_ended()) door.pc().give_up_time_slice();
      continue;
    }
    if (k == kEsc) break;
    show_typed(door, k);
  }
  door.door_clear_screen();
  door.door_puts("\r\nSysop chat ended. ");
}

}  // namespace qpool::door
