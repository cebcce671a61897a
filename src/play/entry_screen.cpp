#include "play/entry_screen.hpp"

#include "play/prompts.hpp"
#include "play/screen_parts.hpp"
#include "pool/pool_files.hpp"
#include "pool/program_end.hpp"
#include "text/cp437.hpp"

namespace qpool {

using namespace text::literals;

namespace {

// The game rows stand on rows 6 to 20; the rule on row 22, the prompt and the question on row 23.
constexpr int kFirstGameRow = 6;
constexpr int kPromptRow = 23;
constexpr int kQuestionColumn = 23;
// With an indent of 10 the place between a game's brackets is column 66: the echo goes there.
constexpr int kEchoColumn = 66;

// 19 line characters, " QUORVANDALE", the sport word, the screen's word and 19 line characters.
std::string entry_heading(char sport_letter, std::string_view word) {
  const std::string rule(19, "─"_cp437[0]);
  return rule + " QUORVANDALE" + std::string(sport_word(sport_letter)) + std::string(word) + rule;
}

// Rows 1 to 5: the heading in colour 9, the period and the schedule's title in colour 11, then
// the column titles and the screen's options in colour 15.
void send_heading(Session& s, const EntryScreen& screen) {
  door::Door& door = s.door;
  end_if_call_ended(door);
  door.door_clear_screen();
  door.door_set_color(9);
  send_centred_heading(door, entry_heading(s.config.sport_letter(), screen.word));
  door.door_set_color(11);
  send_centred_heading(door, period_heading(s.config.current_period));
  send_title_line(door, s.schedule.title());
  door.door_set_color(15);
  door.door_puts("          TEAM 1                       TEAM 2                 OPTIONS\r\n");
  door.door_puts(screen.options);
}

// One game row and its brackets, with the screen's mark between them when it shows one.
void send_game_row(Session& s, const EntryScreen& screen, int k) {
  door::Door& door = s.door;
  door.door_set_color(screen.game_colour);
  door.door_puts(game_row_text(s.schedule.game(k), 10, 4));
  door.door_set_color(15);
  if (screen.shown_mark == nullptr) {
    door.door_puts("[ ]\r\n");
    return;
  }
  door.door_puts("[");
  door.door_set_color(10);
  door.door_putc(static_cast<unsigned char>(screen.shown_mark(s, k)));
  door.door_set_color(15);
  door.door_puts("]\r\n");
}

// Stands on row 6 where the games would be listed.
void send_no_games_line(door::Door& door) {
  door.door_set_color(12);
  door.door_puts("          There are no games in this period's schedule.\r\n");
}

// New lines down to row 22, the rule of 70 line characters in colour 9, the prompt in colour 15.
void send_footer(door::Door& door, const EntryScreen& screen, int games) {
  send_new_lines(door, games == 0 ? 15 : 16 - games);
  door.door_set_color(9);
  send_rule(door, 5, 70);
  door.door_newline();
  door.door_set_color(15);
  door.door_puts_list({screen.prompt_indent, screen.prompt});
}

bool is_mark(const EntryScreen& screen, char key) {
  return screen.marks.find(key) != std::string_view::npos;
}

// Echoes the mark in `last_key` beside its game and writes it into the line; the last one
// finishes the line, clears the prompt row and goes on to the confirmation.
EntryNext store_entry_mark(Session& s, const EntryScreen& screen) {
  door::Door& door = s.door;
  end_if_call_ended(door);
  std::int16_t& echo_row = s.entry.*screen.echo_row;
  door.door_set_color(14);
  door.door_goto(echo_row, kEchoColumn);
  door.door_putc(static_cast<unsigned char>(s.last_key));
  ++echo_row;
  std::string& line = screen.line(s);
  if (s.entry.entered_count == s.schedule.game_count) {
    finish_line(line, s.entry.write_index, s.last_key);
    door.door_clear_line(kPromptRow);
    return screen.on_last_mark(s);
  }
  write_mark(line, s.entry.write_index, s.last_key);
  ++s.entry.write_index;
  door.door_goto(kPromptRow, screen.prompt_column);
  return EntryNext::KEEP_READING;
}

}  // namespace

void draw_entry_screen(Session& s, const EntryScreen& screen) {
  const int games = listed_games(s.schedule);
  s.entry.*screen.echo_row = kFirstGameRow;
  send_heading(s, screen);
  for (int k = 1; k <= games; ++k) send_game_row(s, screen, k);
  if (games == 0) send_no_games_line(s.door);
  s.entry.entered_count = 0;
  send_footer(s.door, screen, games);
}

EntryNext read_entry_keys(Session& s, const EntryScreen& screen) {
  for (;;) {
    wait_for_game_key(s);
    EntryNext next = EntryNext::KEEP_READING;
    if (is_mark(screen, s.last_key) && listed_games(s.schedule) > 0) {
      // The first mark after a drawing writes the line afresh from its start.
      if (s.entry.entered_count == 0)
        s.entry.write_index = start_period_line(screen.line(s), s.config.current_period);
      ++s.entry.entered_count;
      next = store_entry_mark(s, screen);
    } else if (s.last_key == 'Q') {
      next = screen.on_quit(s);
    }
    s.last_key = ' ';
    if (next != EntryNext::KEEP_READING) return next;
  }
}

bool ask_information_correct(Session& s) {
  door::Door& door = s.door;
  end_if_call_ended(door);
  door.door_goto(kPromptRow, kQuestionColumn);
  door.door_puts("IS THE INFORMATION CORRECT? <Y/n> ");
  return ASK_YES_NO(s) == 1;
}

}  // namespace qpool
