/*
 * Shows the two instruction pages and the notices that end the run while the pool is closed to
 * play. SHOW_INSTRUCTIONS walks the page table: send_page wraps each text in a frame built by
 * framed, rule and text_line, then wait_for_key holds the page before the next one is drawn. The
 * notices take no key; they pause and leave through end_program, so control never goes back to
 * their caller. Pages and notices alike finish by parking the cursor at row 24, column 80.
 */
#include "game/instructions.hpp"

#include <string>

#include "pool/program_end.hpp"
#include "text/cp437.hpp"

namespace qpool {

using namespace text::literals;

// A text given here without its blanks gets one blank before it and is filled to 66 characters.
const std::array<InstructionPage, 2> kInstructionPages = {{
    {
        "",
        "Quorvandale Pools can be configured by the SysOp to represent a",
        "variety of different sports pools.  There are built-in screen",
        "displays for football, baseball, and basketball.  In addition,",
        "a generic display allows the door to represent any other pool.",
        "",
        "Team schedules are loaded by the date of play.  Each date is",
        "a period.  The SysOp sets a lock out time for each period after",
        "which no play is allowed until the scores for the period are",
        "entered by the SysOp or designated user.  Once the scores are",
        "entered, the door calculates the user with the most correct pool",
        "picks for the period and then advances the pool to the next",
        "period.  When the last period has been reached and the results",
        "determined, the pool season is over.",
        "",
        "",
    },
    {
        " MAIN MENU OPTIONS                                         Page 2 ",
        "~~~~~~~~~~~~~~~~~",
        "<M>ake Selections - This option allows players to make win/loss/",
        "tie selections for each game in the current period.  Previous",
        "picks can be changed at any time until the door is locked for",
        "update.",
        "",
        "<R>eview Previous Period(s) - this option allows players to",
        "review picks and win/loss/tie results for previous periods.  If",
        "a 'U' appears in the WINNERS column, game results were unknown.",
        "",
        "<T>op Picks - This option allows players to view the names of",
        "players who have achieved the highest percentage of correct",
        "picks for all previous periods.",
        "",
        "<Q>uit - This option returns players to the BBS.",
    },
}};

namespace {

// Columns between the two frame characters. A text handed straight to framed has to fill them
// itself, as only text_line pads.
constexpr std::size_t kContentWidth = 66;

// One screen row with its line end: 6 blanks, a frame character, the content and a frame
// character, 74 columns for a content of 66.
std::string framed(std::string_view left, std::string_view content, std::string_view right) {
  return "      " + std::string(left) + std::string(content) + std::string(right) + "\r\n";
}

std::string rule(std::string_view left, std::string_view right) {
  std::string line;
  for (std::size_t i = 0; i < kContentWidth; ++i) line += "═"_cp437;
  return framed(left, line, right);
}

// A line of the page's text: one blank, the text, blanks to the width; a full line as it is.
std::string text_line(std::string_view text) {
  // A text of 64 characters becomes 1 + 64 = 65 and gets one blank at the end; an empty one
  // becomes 66 blanks. A text of 67 or more would lose its end in the resize.
  std::string content(text.size() == kContentWidth ? 0 : 1, ' ');
  content += text;
  content.resize(kContentWidth, ' ');
  return framed("│"_cp437, content, "│"_cp437);
}

void colour_if_enabled(door::Door& door, std::int16_t colour) {
  if (door.state().color_enabled != 0) door.door_set_color(colour);
}

void send_page(door::Door& door, const InstructionPage& page) {
  door.door_clear_screen();
  // From row 2 the page takes 22 rows, down to row 23: three of heading, 16 of text, then a rule,
  // the prompt and the bottom line.
  door.door_goto(2, 1);
  colour_if_enabled(door, 9);
  door.door_puts(rule("╒"_cp437, "╕"_cp437));
  door.door_puts(framed("│"_cp437,
                        "░░░░░░░░░░░░░░░ Instructions for QUORVANDALE POOLS ░░░░░░░░░░░░░░░"_cp437,
                        "│"_cp437));
  door.door_puts(rule("╞"_cp437, "╡"_cp437));
  for (std::string_view text : page) door.door_puts(text_line(text));
  door.door_puts(rule("╞"_cp437, "╡"_cp437));
  // The prompt row is sent in pieces to change colour midway, so its widths must add up by hand:
  // 19 + 2 before the prompt, 25 for it, 2 + 18 after it, 66 in all.
  door.door_puts("      " + std::string("│"_cp437) + std::string(19, ' ') + "< ");
  door.door_set_color(15);
  door.door_puts("PRESS ANY KEY TO CONTINUE");
  colour_if_enabled(door, 9);
  door.door_puts(" >" + std::string(18, ' ') + std::string("│\r\n"_cp437));
  door.door_puts(rule("╘"_cp437, "╛"_cp437));
  door.door_goto(24, 80);
}

// door_wait_key also comes back when the call has ended; the next call_ended test then ends it.
void wait_for_key(door::Door& door) {
  // A 0 while the call is still up means no key yet, so the wait starts again.
  while (door.door_wait_key() == 0 && !door.call_ended()) {
  }
}

}  // namespace

void SHOW_INSTRUCTIONS(Session& s) {
  end_if_call_ended(s.door);
  for (const InstructionPage& page : kInstructionPages) {
    send_page(s.door, page);
    wait_for_key(s.door);
  }
}

void LOCKED_NOTICE(Session& s) {
  door::Door& door = s.door;
  end_if_call_ended(door);
  door.door_clear_screen();
  door.door_set_color(11);
  for (int i = 0; i < 10; ++i) door.door_newline();
  // 25 blanks centre the longest line, 30 characters, on 80 columns.
  const std::string lead(25, ' ');
  for (std::string_view line : {"This door is currently LOCKED.", "If you have questions, leave",
                                "a message for the SysOp."})
    door.door_puts(lead + std::string(line) + "\r\n");
  door.door_goto(24, 80);
  // The pause has to come before end_program, which unwinds to run_program, where the door is
  // closed.
  door.pause_seconds(7);
  end_program(0);
}

void AWAITING_RESULTS_NOTICE(Session& s) {
  door::Door& door = s.door;
  end_if_call_ended(door);
  door.door_clear_screen();
  for (int i = 0; i < 10; ++i) door.door_newline();
  door.door_set_color(11);
  const std::string lead(12, ' ');
  door.door_puts(lead + "The Quorvandale Pool Door is currently locked, awaiting\r\n");
  door.door_puts(lead + "win/loss/tie results for the current period.");
  door.door_goto(24, 80);
  door.pause_seconds(7);
  end_program(0);
}

}  // namespace qpool
