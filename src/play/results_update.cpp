#include "play/results_update.hpp"

#include <string>

#include "play/farewell.hpp"
#include "play/prompts.hpp"
#include "play/screen_parts.hpp"
#include "pool/pool_files.hpp"
#include "pool/program_end.hpp"

namespace qpool {

namespace {

constexpr int kEchoColumn = 66;
constexpr int kPromptRow = 23;
constexpr int kPromptEndColumn = 73;
// POOL.CFG holds two digits of period: the season cannot go on past this one.
constexpr int kLastPeriod = 99;

void send_result_row(Session& s, int k) {
  door::Door& door = s.door;
  door.door_set_color(13);
  door.door_puts(game_row_text(s.schedule.game(k), 10, 4));
  door.door_set_color(15);
  door.door_puts("[ ]\r\n");
}

void draw_update(Session& s) {
  const int games = listed_games(s.schedule);
  s.entry.result_echo_row = 6;
  UPDATE_HEADING(s);
  for (int k = 1; k <= games; ++k) send_result_row(s, k);
  if (games == 0) send_no_games_line(s.door);
  s.entry.entered_count = 0;
  send_entry_footer(s.door, games,
                    {"       Enter 1 (Team 1), 2 (Team 2), T (Tie), U (Unknown), or Q (Quit): "});
}

bool is_result_key(char key) { return key == '1' || key == '2' || key == 'T' || key == 'U'; }

// The period is stored: status U and the next period, or the end of the season.
void open_next_period(Session& s) {
  PoolConfig& config = s.config;
  config.status_line = "U\n";
  ++config.current_period;
  config.period_text = std::to_string(config.current_period) + "\n";
  if (config.current_period > kLastPeriod) config.status_line = "C\n";
}

}  // namespace

void UPDATE_RESULTS(Session& s) {
  for (;;) {
    end_if_call_ended(s.door);
    TEAMLOAD(s);
    draw_update(s);
    RESULT_KEYS(s);  // only a No at the confirmation comes back: the screen starts afresh
  }
}

void UPDATE_HEADING(Session& s) {
  end_if_call_ended(s.door);
  send_entry_heading(s, "UPDATE ",
                     "          ~~~~~~                       ~~~~~~               (1,2,T,U,Q)\r\n");
}

EntryNext RESULT_KEYS(Session& s) {
  for (;;) {
    wait_for_game_key(s);
    EntryNext next = EntryNext::KEEP_READING;
    if (is_result_key(s.last_key) && listed_games(s.schedule) > 0) {
      if (s.entry.entered_count == 0)
        s.entry.write_index = start_period_line(s.result_line, s.config.current_period);
      ++s.entry.entered_count;
      next = STORE_RESULT(s);
    } else if (s.last_key == 'Q') {
      SHOW_FAREWELL(s);  // nothing is written: the status stays W for the updater's next call
    }
    s.last_key = ' ';
    if (next != EntryNext::KEEP_READING) return next;
  }
}

EntryNext STORE_RESULT(Session& s) {
  door::Door& door = s.door;
  end_if_call_ended(door);
  door.door_set_color(14);
  door.door_goto(s.entry.result_echo_row, kEchoColumn);
  door.door_putc(static_cast<unsigned char>(s.last_key));
  ++s.entry.result_echo_row;
  if (s.entry.entered_count == s.schedule.game_count) {
    finish_line(s.result_line, s.entry.write_index, s.last_key);
    door.door_clear_line(kPromptRow);
    return CONFIRM_RESULTS(s);
  }
  write_mark(s.result_line, s.entry.write_index, s.last_key);
  ++s.entry.write_index;
  door.door_goto(kPromptRow, kPromptEndColumn);
  return EntryNext::KEEP_READING;
}

EntryNext CONFIRM_RESULTS(Session& s) {
  door::Door& door = s.door;
  end_if_call_ended(door);
  door.door_goto(kPromptRow, 23);
  door.door_puts("IS THE INFORMATION CORRECT? <Y/n> ");
  if (ASK_YES_NO(s) == 0) return EntryNext::START_AGAIN;
  // One lock from the first player file read to the new POOL.CFG: no other node changes a player
  // file between the scoring and the period's advance.
  const PoolLockGuard lock(s);
  BEST_SCORE(s);
  open_next_period(s);
  SAVE_CONFIG(s);
}

}  // namespace qpool
