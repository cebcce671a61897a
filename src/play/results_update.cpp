#include "play/results_update.hpp"

#include <string>

#include "play/farewell.hpp"
#include "pool/pool_files.hpp"
#include "pool/program_end.hpp"

namespace qpool {

namespace {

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
  record_results(s);
}

}  // namespace qpool
