#pragma once
// The engine of the two entry screens, make selections and the results update. Both list the
// period's games under the same heading rows, then take one mark per game in schedule order, echo
// each beside its game and ask for confirmation after the last; what sets one screen apart from
// the other is held in its EntryScreen.
#include <cstdint>
#include <string>
#include <string_view>

#include "pool/session.hpp"

namespace qpool {

// Where a key of an entry screen leads.
enum class EntryNext { KEEP_READING, SHOW_MENU, START_AGAIN };

struct EntryScreen {
  // The drawing: the heading's screen word (with its trailing blank), the options row under the
  // column titles (with its line end), the colour of the game rows, and the prompt on row 23.
  std::string_view word;
  std::string_view options;
  int game_colour;
  std::string_view prompt_indent;
  std::string_view prompt;
  // The mark a game's brackets show when drawn, or null for brackets that always stand empty.
  char (*shown_mark)(const Session& s, int game);

  // The keys: those that enter a mark (upper-case), the column of row 23 where the cursor waits
  // after each echo, the line the marks are written into and the row of the next echo.
  std::string_view marks;
  int prompt_column;
  std::string& (*line)(Session& s);
  std::int16_t EntryState::*echo_row;

  // What Q does, and what follows the last mark (the confirmation).
  EntryNext (*on_quit)(Session& s);
  EntryNext (*on_last_mark)(Session& s);
};

// The whole screen: heading rows, one row per game (or the line of a schedule without games), the
// rule and the prompt. The echo row starts at 6 and no key is counted yet.
void draw_entry_screen(Session& s, const EntryScreen& screen);

// Reads keys until Q or the last mark leads elsewhere; other keys, and marks while the schedule
// has no games, are passed over.
EntryNext read_entry_keys(Session& s, const EntryScreen& screen);

// Asks "IS THE INFORMATION CORRECT? <Y/n> " on row 23: true for Y or Enter, false for N.
bool ask_information_correct(Session& s);

}  // namespace qpool
