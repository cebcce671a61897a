/*
 * Shows the top-pick records page by page. TOP_SCORE opens the records, draws the heading and lets
 * list_records send them; the screen row of the next record is counted there, set back by
 * TOP_PICKS_PAGE at a full page and handed to the closing prompt, which needs it to find its
 * place. When open gives no records object, a notice is shown for five seconds and nothing is
 * listed.
 */
#include "play/top_picks.hpp"

#include <string>

#include "play/screen_parts.hpp"
#include "pool/file_error.hpp"
#include "pool/pool_files.hpp"
#include "pool/program_end.hpp"
#include "pool/top_pick_file.hpp"
#include "text/centring.hpp"

namespace qpool {

namespace {

// TOP_PICKS_HEADING fills rows 1 to 4 (blank, heading, underline, column titles), so a heading of
// another height moves this row too.
constexpr std::int16_t kFirstRow = 5;
constexpr std::int16_t kLastRow = 20;
constexpr std::size_t kRowLimit = 78;  // the "%" follows in column 79 at the most

void no_top_picks_notice(door::Door& door) {
  door.door_clear_screen();
  door.door_set_color(9);
  door.door_goto(11, 1);
  door.door_puts("                           There are no Top Picks yet!\r\n");
  door.door_goto(24, 80);
  door.pause_seconds(5);
}

// One record: NAME to width 35, PERIOD and CORRECT to width 12, PERCENT, then "%" in white.
void send_record(door::Door& door, const TopPickRecord& record) {
  door.door_set_color(11);
  // Width 0 adds no blanks to the percent but still blanks its control bytes. Lead, name and two
  // columns take 67 of the 78 characters, so a percent longer than 11 shortens the name field.
  const std::string rest =
      padded(record.period, 12) + padded(record.correct, 12) + padded(record.percent, 0);
  door.door_puts(fitted_row(8, padded(record.name, 35), rest, kRowLimit));
  door.door_set_color(15);
  door.door_puts("%");
}

void send_return_prompt(door::Door& door, std::int16_t row) {
  // Brings the prompt to row 23 however short the page is: 18 new lines from row 5, 3 from row 20.
  send_new_lines(door, 23 - row);
  door.door_puts("                  < Press Any Key To Return To The Main Menu >");
  door.door_goto(24, 80);
  door.door_wait_key();
}

// Lines that are not records (fewer than three commas) are passed over without taking a row.
std::int16_t list_records(Session& s, TopPickRecords& records) {
  std::int16_t row = kFirstRow;
  while (std::optional<TopPickRecord> record = records.next()) {
    send_record(s.door, *record);
    // The record on the last row gets no new line here: TOP_PICKS_PAGE moves down from row 20
    // itself, and counting starts again at row 5.
    if (row == kLastRow) {
      row = TOP_PICKS_PAGE(s);
    } else {
      s.door.door_newline();
      ++row;
    }
  }
  return row;
}

}  // namespace

void TOP_SCORE(Session& s) {
  door::Door& door = s.door;
  end_if_call_ended(door);
  std::optional<TopPickRecords> records =
      TopPickRecords::open(s, FileError::TOP_SCORE, TopPickEnd::BLANK_LINE);
  if (!records) {
    no_top_picks_notice(door);
    return;
  }
  TOP_PICKS_HEADING(s);
  const std::int16_t row = list_records(s, *records);
  records.reset();  // the file is closed before the caller is asked for a key
  send_return_prompt(door, row);
  end_if_call_ended(door);
}

void TOP_PICKS_HEADING(Session& s) {
  door::Door& door = s.door;
  end_if_call_ended(door);
  door.door_clear_screen();
  door.door_newline();
  door.door_set_color(13);
  const std::string heading =
      "QUORVANDALE" + std::string(sport_word(s.config.sport_letter())) + "TOP PICKS";
  send_centred_heading(door, heading);
  // The same blanks and length as the heading, so the tildes stand right under it whatever the
  // sport word.
  door.door_puts(std::string(text::centring_blanks(heading.size()), ' '));
  door.door_set_color(14);
  door.door_puts(std::string(heading.size(), '~'));
  door.door_newline();
  door.door_set_color(15);
  door.door_puts("        PLAYER...........................PERIOD..CORRECT PICKS...PERCENT\r\n");
}

std::int16_t TOP_PICKS_PAGE(Session& s) {
  door::Door& door = s.door;
  end_if_call_ended(door);
  send_new_lines(door, 3);
  door.door_puts("                         < Press Any Key To Continue >");
  door.door_goto(24, 80);
  door.door_wait_key();
  TOP_PICKS_HEADING(s);
  return kFirstRow;
}

}  // namespace qpool
