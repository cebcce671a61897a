#include "play/make_selections.hpp"

#include <string>

#include "play/prompts.hpp"
#include "play/screen_parts.hpp"
#include "pool/pool_files.hpp"
#include "pool/program_end.hpp"

namespace qpool {

namespace {

constexpr int kEchoColumn = 66;
constexpr int kPromptRow = 23;

// The caller's picks, or an empty line when nothing is saved for the period.
void load_saved_picks(Session& s) {
  if (s.player.has_picks == 'N') GET_PICK(s);
  if (s.player.has_picks == 'N') s.player.pick_line.clear();
}

// One game row and the saved pick between its brackets.
void send_game_row(Session& s, int k) {
  door::Door& door = s.door;
  door.door_set_color(12);
  door.door_puts(game_row_text(s.schedule.game(k), 10, 4));
  door.door_set_color(15);
  door.door_puts("[");
  door.door_set_color(10);
  const char shown = s.player.has_picks == 'Y' ? mark_at(s.player.pick_line, k) : ' ';
  door.door_putc(static_cast<unsigned char>(shown));
  door.door_set_color(15);
  door.door_puts("]\r\n");
}

void draw_selections(Session& s) {
  const int games = listed_games(s.schedule);
  s.entry.pick_echo_row = 6;
  SELECTIONS_HEADING(s);
  for (int k = 1; k <= games; ++k) send_game_row(s, k);
  if (games == 0) send_no_games_line(s.door);
  s.entry.entered_count = 0;
  send_entry_footer(s.door, games,
                    {"             ", "Enter 1 (Team 1), 2 (Team 2), T (Tie), or Q (Quit): "});
}

}  // namespace

void MAKE_SELECTIONS(Session& s) {
  for (;;) {
    end_if_call_ended(s.door);
    if (s.config.season_over) {
      SEASON_OVER_NOTICE(s);
      return;
    }
    TEAMLOAD(s);
    load_saved_picks(s);
    draw_selections(s);
    if (SELECTION_KEYS(s) == EntryNext::SHOW_MENU) return;
  }
}

void SEASON_OVER_NOTICE(Session& s) {
  door::Door& door = s.door;
  end_if_call_ended(door);
  door.door_clear_screen();
  door.door_set_color(14);
  send_new_lines(door, 11);
  door.door_puts("              The season has ended!  This option is not available.\r\n");
  door.door_goto(24, 80);
  door.pause_seconds(4);
}

void SELECTIONS_HEADING(Session& s) {
  end_if_call_ended(s.door);
  send_entry_heading(s, "SELECTIONS ",
                     "          ~~~~~~                       ~~~~~~                (1,2,T,Q)\r\n");
}

EntryNext SELECTION_KEYS(Session& s) {
  for (;;) {
    wait_for_game_key(s);
    EntryNext next = EntryNext::KEEP_READING;
    const bool pick = s.last_key == '1' || s.last_key == '2' || s.last_key == 'T';
    if (pick && listed_games(s.schedule) > 0) {
      if (s.entry.entered_count == 0)
        s.entry.write_index = start_period_line(s.player.pick_line, s.config.current_period);
      ++s.entry.entered_count;
      next = STORE_PICK(s);
    } else if (s.last_key == 'Q') {
      next = EntryNext::SHOW_MENU;
    }
    s.last_key = ' ';
    if (next != EntryNext::KEEP_READING) return next;
  }
}

EntryNext STORE_PICK(Session& s) {
  door::Door& door = s.door;
  end_if_call_ended(door);
  door.door_set_color(14);
  door.door_goto(s.entry.pick_echo_row, kEchoColumn);
  door.door_putc(static_cast<unsigned char>(s.last_key));
  ++s.entry.pick_echo_row;
  if (s.entry.entered_count == s.schedule.game_count) {
    finish_line(s.player.pick_line, s.entry.write_index, s.last_key);
    door.door_clear_line(kPromptRow);
    return CONFIRM_PICKS(s);
  }
  write_mark(s.player.pick_line, s.entry.write_index, s.last_key);
  ++s.entry.write_index;
  door.door_goto(kPromptRow, kEchoColumn);
  return EntryNext::KEEP_READING;
}

EntryNext CONFIRM_PICKS(Session& s) {
  door::Door& door = s.door;
  end_if_call_ended(door);
  door.door_goto(kPromptRow, 23);
  door.door_puts("IS THE INFORMATION CORRECT? <Y/n> ");
  if (ASK_YES_NO(s) == 1) {
    s.player.has_picks = 'Y';
    return EntryNext::SHOW_MENU;
  }
  s.player.has_picks = 'N';
  return EntryNext::START_AGAIN;
}

}  // namespace qpool
