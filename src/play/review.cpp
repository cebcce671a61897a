/*
 * Shows an earlier period's games with the caller's picks beside the results, by lending the
 * session to that period for a while. REVIEW_PERIOD turns the typed entry into a period number or
 * a notice; review_period then sets the session's period, loads the schedule, picks and results,
 * and hands over to SHOW_REVIEW. The loaders are given the session and no period of their own, so
 * the swap has to come before them. SHOW_REVIEW puts the period back, and review_period the picks.
 */
#include "play/review.hpp"
#include "text/decimal.hpp"

#include <string>

#include "play/prompts.hpp"
#include "play/screen_parts.hpp"
#include "pool/pool_files.hpp"
#include "pool/program_end.hpp"
#include "text/centring.hpp"
#include "text/cp437.hpp"

namespace qpool {

namespace {

// The notices of the review end on the bottom right corner, held 4 seconds.
void hold_notice(door::Door& door) {
  door.door_goto(24, 80);
  door.pause_seconds(4);
}

void no_previous_period_notice(door::Door& door) {
  door.door_clear_screen();
  door.door_set_color(9);
  door.door_goto(11, 1);
  door.door_puts("                            The current period is 1.\r\n");
  door.door_newline();
  door.door_set_color(12);
  door.door_puts("                     There is no previous period to review!\r\n");
  hold_notice(door);
}

void entry_error_notice(door::Door& door) {
  door.door_clear_screen();
  door.door_set_color(12);
  // Eleven new lines from the top of the cleared screen put the text on row 12, the row the
  // not-yet notice reaches with door_goto.
  send_new_lines(door, 11);
  door.door_puts("                                  Entry Error!\r\n");
  hold_notice(door);
}

void not_yet_notice(door::Door& door) {
  door.door_clear_screen();
  door.door_set_color(12);
  door.door_goto(12, 1);
  door.door_puts("                  You cannot review current or future periods!\r\n");
  hold_notice(door);
}

void send_period_range(Session& s) {
  door::Door& door = s.door;
  door.door_set_color(2);
  send_new_lines(door, 8);
  door.door_puts("                           Oldest review period: ");
  door.door_set_color(10);
  door.door_puts("1\r\n");
  door.door_set_color(2);
  door.door_puts("                           Newest review period: ");
  door.door_set_color(10);
  PRINT_TO_DOOR(door, "%d\r\n", s.config.current_period - 1);
  send_new_lines(door, 2);
  door.door_set_color(15);
  door.door_puts_list({"                         ", "Enter the period to review: "});
}

// Enter alone is read again without a new prompt.
std::string read_entry(door::Door& door) {
  // The old entry is wiped first, or the loop's test would take it for a new one and read nothing.
  door.door_input_line[0] = '\0';
  while (door.input_line().empty()) {
    door.door_get_line();
    end_if_call_ended(door);
  }
  return std::string(door.input_line());
}

// The picks set aside while another period is listed.
struct SetAside {
  std::int16_t period;
  std::string pick_line;
  char has_picks;
};

bool has_results(const Session& s) { return !s.result_line.empty(); }

// A pick is green when it matches the result, red otherwise; a result U is yellow. With no result
// line for the period, the picks are yellow and the winners' brackets stay blank.
void send_review_marks(Session& s, int k) {
  door::Door& door = s.door;
  const char pick = mark_at(s.player.pick_line, k);
  const char result = mark_at(s.result_line, k);
  door.door_set_color(15);
  door.door_puts("[");
  // With picks "7-12T" and results "7-1TU", game 1 is green, game 2 is red, and game 3 is red
  // beside a yellow U, since T does not equal U.
  door.door_set_color(!has_results(s) ? 14 : pick == result ? 10 : 12);
  door.door_putc(static_cast<unsigned char>(pick));
  door.door_set_color(15);
  door.door_puts("]     [");
  door.door_set_color(result == 'U' ? 14 : 10);
  door.door_putc(static_cast<unsigned char>(result));
  door.door_set_color(15);
  door.door_puts("]\r\n");
}

// Row 22, left free by the longest schedule, says why the winners are missing.
void send_review_footer(Session& s, int games) {
  door::Door& door = s.door;
  // Games start on row 7, so after them the cursor is on row 7 + games, and 16 - games new lines
  // reach row 23. The other branch goes one line less, to row 22, and the notice's own line end
  // makes up the difference. An empty schedule has no winners to miss and gets no notice.
  if (has_results(s) || games == 0) {
    send_new_lines(door, 16 - games);
  } else {
    send_new_lines(door, 15 - games);
    door.door_set_color(14);
    send_centred_heading(door, "No results are on file for this period.");
    door.door_set_color(15);
  }
  door.door_puts("                  < Press Any Key To Return To The Main Menu >");
  door.door_goto(24, 80);
}

void review_period(Session& s, int period) {
  const SetAside kept{s.config.current_period, s.player.pick_line, s.player.has_picks};
  s.config.current_period = static_cast<std::int16_t>(period);
  TEAMLOAD(s);
  GET_PICK(s);
  GET_WIN(s);
  SHOW_REVIEW(s, kept.period);
  // The schedule and the result line stay those of the reviewed period; MAKE_SELECTIONS loads the
  // schedule again before it draws.
  s.player.pick_line = kept.pick_line;
  s.player.has_picks = kept.has_picks;
}

}  // namespace

void REVIEW_PERIOD(Session& s) {
  door::Door& door = s.door;
  for (;;) {
    end_if_call_ended(door);
    door.door_clear_screen();
    door.door_set_color(7);
    // In period 1 the newest review period would come out as 0, so the question is not asked.
    if (s.config.current_period == 1) return no_previous_period_notice(door);
    send_period_range(s);
    const std::string entry = read_entry(door);
    // With current period 5, an entry of 4 is reviewed, 5 to 999 bring the not-yet notice and 0
    // the entry error, while 1000 has four characters and asks again on a cleared screen.
    if (entry == " " || entry.size() > 3) continue;
    const int n = text::leading_decimal(entry);
    if (n < 1 || n > 999) return entry_error_notice(door);
    if (n >= s.config.current_period) return not_yet_notice(door);
    return review_period(s, n);
  }
}

void SHOW_REVIEW(Session& s, std::int16_t current_period) {
  door::Door& door = s.door;
  end_if_call_ended(door);
  const int games = listed_games(s.schedule);
  REVIEW_HEADING(s);
  for (int k = 1; k <= games; ++k) {
    door.door_set_color(11);
    door.door_puts(game_row_text(s.schedule.game(k), 8, 1));
    send_review_marks(s, k);
  }
  // This must follow REVIEW_HEADING, which prints the session's period.
  s.config.current_period = current_period;
  send_review_footer(s, games);
  door.door_wait_key();
}

void REVIEW_HEADING(Session& s) {
  door::Door& door = s.door;
  end_if_call_ended(door);
  door.door_clear_screen();
  door.door_newline();
  door.door_set_color(5);
  const std::string heading =
      "QUORVANDALE" + std::string(sport_word(s.config.sport_letter())) + "REVIEW";
  send_centred_heading(door, heading);
  // The same length gives the same blanks, so the tildes stand right under the heading.
  door.door_puts(std::string(text::centring_blanks(heading.size()), ' '));
  door.door_set_color(9);
  door.door_puts(std::string(heading.size(), '~'));
  door.door_newline();
  door.door_set_color(11);
  send_centred_heading(door, period_heading(s.config.current_period));
  door.door_set_color(15);
  door.door_puts("        TEAM 1                       TEAM 2               PICKS  WINNERS\r\n");
  send_rule(door, 8, 64);
  door.door_newline();
}

}  // namespace qpool
