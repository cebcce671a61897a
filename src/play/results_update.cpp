#include "play/results_update.hpp"

#include <string>

#include "play/farewell.hpp"
#include "pool/pool_files.hpp"
#include "pool/program_end.hpp"

namespace qpool {

namespace {

// POOL.CFG holds two digits of period: the season cannot go on past this one.
constexpr int kLastPeriod = 99;

std::string& result_line(Session& s) { return s.result_line; }

// Nothing is written: the status stays W for the updater's next call.
EntryNext leave_the_door(Session& s) { SHOW_FAREWELL(s); }

constexpr EntryScreen kUpdate = {
    .word = "UPDATE ",
    .options = "          ~~~~~~                       ~~~~~~               (1,2,T,U,Q)\r\n",
    .game_colour = 13,
    .prompt_indent = "       ",
    .prompt = "Enter 1 (Team 1), 2 (Team 2), T (Tie), U (Unknown), or Q (Quit): ",
    .shown_mark = nullptr,
    .marks = "12TU",
    .prompt_column = 73,
    .line = result_line,
    .echo_row = &EntryState::result_echo_row,
    .on_quit = leave_the_door,
    .on_last_mark = CONFIRM_RESULTS,
};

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
    draw_entry_screen(s, kUpdate);
    RESULT_KEYS(s);  // only a No at the confirmation comes back: the screen starts afresh
  }
}

EntryNext RESULT_KEYS(Session& s) { return read_entry_keys(s, kUpdate); }

EntryNext CONFIRM_RESULTS(Session& s) {
  if (!ask_information_correct(s)) return EntryNext::START_AGAIN;
  // One lock from the first player file read to the new POOL.CFG: no other node changes a player
  // file between the scoring and the period's advance. Not had, it ends the update as the error
  // of the first file the update writes, TOP_PICK.FIL.
  const PoolLockGuard lock(s, FileError::SAVE_BEST);
  BEST_SCORE(s);
  open_next_period(s);
  SAVE_CONFIG(s);
}

}  // namespace qpool
