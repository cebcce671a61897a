/*
 * Draws the main menu and runs the feature behind each key. ENTER_MAIN_MENU turns callers away
 * from a locked or waiting pool, else calls MAIN_MENU over and over; that draws one of two layouts
 * and hands over to MENU_KEYS, which returns once run_choice has run a feature. The colour layout
 * is painted piece by piece at fixed cells, from top to bottom, as each row starts in the colour
 * the one before left set; the plain one is sent as whole lines. The loop is left only by ending
 * the program.
 */
#include "game/menu.hpp"

#include <array>
#include <string_view>

#include "game/instructions.hpp"
#include "play/farewell.hpp"
#include "play/make_selections.hpp"
#include "play/pickmasters.hpp"
#include "play/prompts.hpp"
#include "play/review.hpp"
#include "play/top_picks.hpp"
#include "pool/pool_files.hpp"
#include "pool/program_end.hpp"
#include "text/cp437.hpp"

namespace qpool {

using namespace text::literals;

namespace {

// The colour layout's attribute sequences.
constexpr std::string_view kTitleRed = "\x1b[;0;1;37;41m";
// The empty parameter before the first semicolon counts as 0, a reset, so nothing of the colour
// before it, such as bold, carries over.
constexpr std::string_view kFrameRed = "\x1b[;41m";
constexpr std::string_view kBrightRed = "\x1b[;1;41m";
constexpr std::string_view kBox = "\x1b[;1;46m";
constexpr std::string_view kBoxBright = "\x1b[;1;37;46m";
constexpr std::string_view kPanel = "\x1b[;30;44m";
constexpr std::string_view kOption = "\x1b[0;37;44m";
// This one has no reset and only adds bold yellow; kOption, sent after the key, starts with 0 to
// take the bold off again.
constexpr std::string_view kOptionKey = "\x1b[1;33;44m";
constexpr std::string_view kShadow = "\x1b[;0m";
constexpr std::string_view kShadowUnder = "\x1b[;0;30;46m";

// The key is kept apart from its label to be sent in its own colour. Each `rest` is 28 characters,
// so that "    {", the key and the rest fill the panel's 34 columns: 5 + 1 + 28.
struct MenuOption {
  char key;
  std::string_view rest;
};
constexpr std::array<MenuOption, 5> kOptions = {{
    {'I', "}nstructions                "},
    {'M', "}ake Selections             "},
    {'R', "}eview Previous Period(s)   "},
    {'T', "}op Picks                   "},
    {'Q', "}uit                        "},
}};

void put(door::Door& door, std::string_view piece) { door.door_put_control(piece); }

// A run of one repeated character, each one sent to its own cell.
void put_run(door::Door& door, int row, int first_col, int count, std::string_view ch) {
  // The cursor ends up just past the run, so the next piece follows without a goto: 39 cells from
  // column 21 end at 59, and the box's right corner lands on 60.
  for (int col = first_col; col < first_col + count; ++col) {
    door.door_goto(static_cast<std::int16_t>(row), static_cast<std::int16_t>(col));
    put(door, ch);
  }
}

// The red frame's two blanks at the row's start (in the colour still set) and at its end.
void frame_left(door::Door& door, int row) {
  // No colour is sent here, so the row before must have ended in red, as the title and frame_right
  // leave it.
  door.door_goto(static_cast<std::int16_t>(row), 18);
  put(door, "  ");
}
void frame_right(door::Door& door) {
  put(door, kFrameRed);
  put(door, "  ");
}

// Rows 7 and 17: the box's top or bottom line.
void box_line(door::Door& door, int row, std::string_view left, std::string_view right) {
  put(door, kBox);
  put(door, left);
  put_run(door, row, 21, 39, "─"_cp437);
  put(door, right);
}

// Rows 9 and 15: the panel's blank top or bottom row.
void panel_edge(door::Door& door, int row) {
  // Fills columns 18 to 56 only; the caller finishes the row from column 57, because the top edge
  // has no shadow there and the bottom edge has one.
  frame_left(door, row);
  put(door, kBox);
  put(door, "│  "_cp437);
  put(door, kPanel);
  put_run(door, row, 23, 34, " ");
}

void option_row(door::Door& door, int row, const MenuOption& option) {
  frame_left(door, row);
  put(door, kBox);
  put(door, "│  "_cp437);
  put(door, kOption);
  put(door, "    {");
  put(door, kOptionKey);
  // The key is a single char with no NUL after it, so the view is given its length of 1.
  put(door, std::string_view(&option.key, 1));
  put(door, kOption);
  put(door, option.rest);
  put(door, kShadow);
  put(door, " ");
  put(door, kBoxBright);
  put(door, "  │"_cp437);
  frame_right(door);
}

void box_right_side(door::Door& door) {
  put(door, kBoxBright);
  put(door, "  │"_cp437);
  frame_right(door);
}

// Rows 6 to 8: the title on red, the box's top line and its blank row.
void draw_colour_top(door::Door& door) {
  door.door_goto(6, 18);
  put(door, kTitleRed);
  put(door, "        T H E   Q U O R V A N D A L E        ");
  frame_left(door, 7);
  box_line(door, 7, "┌"_cp437, "┐"_cp437);
  frame_right(door);
  frame_left(door, 8);
  put(door, kBox);
  put(door, "│"_cp437);
  put_run(door, 8, 21, 39, " ");
  put(door, "│"_cp437);
  frame_right(door);
}

// Rows 9 to 16: the blue panel of the options, with its shadow to the right and below.
void draw_colour_panel(door::Door& door) {
  panel_edge(door, 9);
  put(door, kBox);
  put(door, "   │"_cp437);
  frame_right(door);
  for (int i = 0; i < 5; ++i) option_row(door, 10 + i, kOptions[static_cast<std::size_t>(i)]);
  panel_edge(door, 15);
  put(door, kShadow);
  put(door, " ");
  box_right_side(door);
  frame_left(door, 16);
  put(door, kBox);
  put(door, "│   "_cp437);
  put(door, kShadowUnder);
  // The run starts at column 24, one to the right of the panel, and ends at 57, under the shadow
  // column of the rows above.
  put_run(door, 16, 24, 34, "▀"_cp437);
  box_right_side(door);
}

// Rows 17 and 18: the box's bottom line and MAIN MENU on red; the attributes are reset after it.
void draw_colour_bottom(door::Door& door) {
  frame_left(door, 17);
  door.door_goto(17, 20);
  box_line(door, 17, "└"_cp437, "┘"_cp437);
  put(door, kBrightRed);
  put(door, "  ");
  door.door_goto(18, 18);
  // 45 characters, as wide as the title: columns 18 to 62, the full width of the red frame.
  put(door, "             M A I N     M E N U             ");
  put(door, kShadow);
}

void draw_colour_menu(door::Door& door) {
  draw_colour_top(door);
  draw_colour_panel(door);
  draw_colour_bottom(door);
}

constexpr std::array<std::string_view, 11> kPlainMenu = {
    "                       ┌───────────────────────────────┐\r\n"_cp437,
    "                    ╒══╛ T H E   Q U O R V A N D A L E ╘══╕\r\n"_cp437,
    "                    │                                     │\r\n"_cp437,
    "                    │     {I}nstructions                  │\r\n"_cp437,
    "                    │     {M}ake Selections               │\r\n"_cp437,
    "                    │     {R}eview Previous Period(s)     │\r\n"_cp437,
    "                    │     {T}op Picks                     │\r\n"_cp437,
    "                    │     {Q}uit                          │\r\n"_cp437,
    "                    │                                     │\r\n"_cp437,
    "                    ╘═══════╕ M A I N     M E N U ╒═══════╛\r\n"_cp437,
    "                            └─────────────────────┘"_cp437,
};

void draw_plain_menu(door::Door& door) {
  for (int i = 0; i < 4; ++i) door.door_newline();
  for (std::string_view line : kPlainMenu) door.door_puts(line);
  door.door_newline();
  door.door_newline();
}

// Runs the feature of a menu key; false for a key that chooses nothing.
bool run_choice(Session& s, char key) {
  // Only capitals match; any other character falls to the default and chooses nothing.
  switch (key) {
    case 'I':
      SHOW_INSTRUCTIONS(s);
      return true;
    case 'M':
      MAKE_SELECTIONS(s);
      return true;
    case 'R':
      REVIEW_PERIOD(s);
      return true;
    case 'T':
      TOP_SCORE(s);
      return true;
    case 'Q':
      // SHOW_FAREWELL ends the program, so whatever must still happen on quitting belongs before
      // it; that is also why this case has no return.
      SAVEPICKS(s);
      SHOW_PICKMASTERS(s);
      SHOW_FAREWELL(s);
    default:
      return false;
  }
}

}  // namespace

void ENTER_MAIN_MENU(Session& s) {
  end_if_call_ended(s.door);
  // The two notices never return, so their cases need no break. Any other status letter opens the
  // menu.
  switch (s.config.status_letter()) {
    case static_cast<char>(PoolStatus::LOCKED):
      LOCKED_NOTICE(s);
    case static_cast<char>(PoolStatus::AWAITING_RESULTS):
      AWAITING_RESULTS_NOTICE(s);
    default:
      for (;;) MAIN_MENU(s);
  }
}

void MAIN_MENU(Session& s) {
  door::Door& door = s.door;
  end_if_call_ended(door);
  door.door_clear_screen();
  if (door.state().color_enabled != 0) {
    draw_colour_menu(door);
  } else {
    draw_plain_menu(door);
  }
  door.door_goto(24, 80);
  MENU_KEYS(s);
}

void MENU_KEYS(Session& s) {
  for (;;) {
    // Tested on every round, so a call that ended during the last wait or feature ends the program
    // here instead of waiting for another key.
    end_if_call_ended(s.door);
    wait_for_game_key(s);
    const bool chosen = run_choice(s, s.last_key);
    // The blank matches no menu key, so a key already used, or one left behind by the feature,
    // cannot choose again on the next round.
    s.last_key = ' ';
    // A feature has drawn over the menu, so control goes back for a redraw; after a key that chose
    // nothing the menu still stands and the loop just waits again.
    if (chosen) return;
  }
}

}  // namespace qpool
