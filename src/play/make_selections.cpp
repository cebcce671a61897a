#include "play/make_selections.hpp"

#include <string>

#include "play/screen_parts.hpp"
#include "pool/pool_files.hpp"
#include "pool/program_end.hpp"

namespace qpool {

namespace {

// The caller's picks, or an empty line when nothing is saved for the period.
void load_saved_picks(Session& s) {
  if (s.player.has_picks == 'N') GET_PICK(s);
  if (s.player.has_picks == 'N') s.player.pick_line.clear();
}

// The brackets show the caller's saved pick for the game, blank when none is saved.
char saved_pick(const Session& s, int k) {
  return s.player.has_picks == 'Y' ? mark_at(s.player.pick_line, k) : ' ';
}

std::string& pick_line(Session& s) { return s.player.pick_line; }

// Q leaves the picks typed so far in memory, as they are.
EntryNext back_to_menu(Session&) { return EntryNext::SHOW_MENU; }

constexpr EntryScreen kSelections = {
    .word = "SELECTIONS ",
    .options = "          ~~~~~~                       ~~~~~~                (1,2,T,Q)\r\n",
    .game_colour = 12,
    .prompt_indent = "             ",
    .prompt = "Enter 1 (Team 1), 2 (Team 2), T (Tie), or Q (Quit): ",
    .shown_mark = saved_pick,
    .marks = "12T",
    .prompt_column = 66,
    .line = pick_line,
    .echo_row = &EntryState::pick_echo_row,
    .on_quit = back_to_menu,
    .on_last_mark = CONFIRM_PICKS,
};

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
    draw_entry_screen(s, kSelections);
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

EntryNext SELECTION_KEYS(Session& s) { return read_entry_keys(s, kSelections); }

// A No drops the picks just typed: the screen starts afresh and reloads the saved ones, if any.
EntryNext CONFIRM_PICKS(Session& s) {
  if (ask_information_correct(s)) {
    s.player.has_picks = 'Y';
    return EntryNext::SHOW_MENU;
  }
  s.player.has_picks = 'N';
  return EntryNext::START_AGAIN;
}

}  // namespace qpool
