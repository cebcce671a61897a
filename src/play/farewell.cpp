/*
 * Sends the closing screen row by row, holds it for the caller and then ends the program; it also
 * centres lines that may still carry their line end.
 */
#include "play/farewell.hpp"

#include "pool/program_end.hpp"
#include "text/centring.hpp"

namespace qpool {

void send_centred(door::Door& door, std::string_view line) {
  std::size_t length = line.size();
  // A line feed at the end is sent but not counted. The length test comes first because an empty
  // line has no last character to look at.
  if (length > 0 && line[length - 1] == '\n') --length;
  const std::size_t blanks = text::centring_blanks(length);
  for (std::size_t i = 0; i < blanks; ++i) door.door_putc(' ');
  door.door_puts(line);
}

void SHOW_FAREWELL(Session& s) {
  door::Door& door = s.door;
  end_if_call_ended(door);
  door.door_clear_screen();
  door.door_set_color(15);
  door.door_goto(9, 32);
  door.door_puts("Thanks for playing");
  door.door_goto(11, 1);
  door.door_set_color(14);
  send_centred(door, s.game_title);
  door.door_goto(13, 40);
  door.door_set_color(15);
  door.door_puts("on");
  door.door_goto(15, 1);
  door.door_set_color(5);
  send_centred(door, s.bbs_name);
  door.door_goto(24, 80);
  door.pause_seconds(6);
  // The caller has been thanked: whatever the line did during the pause, the call ends well.
  door.door_clear_screen();
  end_program(0);
}

}  // namespace qpool
