/*
 * Finds the best percentage on file and lists the records that reach it, ten to a page under a
 * framed banner. SHOW_PICKMASTERS clears the screen, PICKMASTER_BANNER fills rows 1 to 10, and
 * GET_PICKMASTERS reads the file twice, first for the best figure and then for the records equal
 * to it. The steps share one row count: records start on row 11 and the key prompt stands on row
 * 23.
 */
#include "play/pickmasters.hpp"

#include <string>

#include "play/screen_parts.hpp"
#include "pool/file_error.hpp"
#include "pool/pool_files.hpp"
#include "pool/program_end.hpp"
#include "pool/top_pick_file.hpp"
#include "text/cp437.hpp"
#include "text/decimal.hpp"

namespace qpool {

using namespace text::literals;

namespace {

constexpr std::int16_t kPerPage = 10;
constexpr std::size_t kLineLimit = 78;  // the "%" follows in column 79 at the most

constexpr std::string_view kFrameEdge =
    " █░▒░█░▒░█░▒░█░▒░█░▒░█░▒░█░▒░█░▒░█░▒░█░▒░█░▒░█░▒░█░▒░█░▒░█░▒░█░▒░█░▒░█░▒░█░▒░█"_cp437;
constexpr std::string_view kFrameLeft = " █░▒░█░▒░█"_cp437;
constexpr std::string_view kFrameRight = "█░▒░█░▒░█"_cp437;
constexpr std::string_view kLetters[3] = {
    "╥──┐ ─╥─ ╓──┐ ╥ ┌  ╓─╥─┐ ╓──┐  ╓─┐ ╓─╥─┐ ╥──┐ ╥──┐  ╓─┐"_cp437,
    "╟──┘  ║  ║    ╟─┴┐ ║ ║ │ ╟──┤  ╙─┐   ║   ╟─   ╟─┬┘  ╙─┐"_cp437,
    "╨    ─╨─ ╙──┘ ╨  ┴ ╨ ╨ ┴ ╨  ┴ ╙──┘   ╨   ╨──┘ ╨ ┴  ╙──┘"_cp437,
};

void send_edge_row(door::Door& door) { door.door_puts_list({kFrameEdge, "\r\n"}); }

void send_open_row(door::Door& door) {
  door.door_puts_list({kFrameLeft, std::string(59, ' '), kFrameRight, "\r\n"});
}

void send_words_row(door::Door& door) {
  // The open part of the frame is 59 columns: 15 blanks, 29 of words and 15 blanks. Colour 9 is
  // set again at the end because the next row's frame is sent without setting one.
  door.door_puts_list({kFrameLeft, std::string(15, ' ')});
  door.door_set_color(12);
  door.door_puts("T H E   Q U O R V A N D A L E");
  door.door_set_color(9);
  door.door_puts_list({std::string(15, ' '), kFrameRight, "\r\n"});
}

void send_letters_row(door::Door& door, std::string_view letters) {
  door.door_puts_list({kFrameLeft, "  "});
  door.door_set_color(14);
  door.door_puts(letters);
  door.door_set_color(9);
  door.door_puts_list({"  ", kFrameRight, "\r\n"});
}

// Every record of TOP_PICK.FIL, to the end of the file; a file that is missing or cannot be
// opened is the file error of GET_PICKMASTERS.
TopPickRecords all_records(Session& s) {
  std::optional<TopPickRecords> records =
      TopPickRecords::open(s, FileError::GET_PICKMASTERS, TopPickEnd::FILE_END);
  if (!records) REPORT_FILE_ERROR(s.door, FileError::GET_PICKMASTERS, s.dir);
  return std::move(*records);
}

// The best percentage of the file's records; lines that are not records do not count.
int best_percentage(Session& s) {
  TopPickRecords records = all_records(s);
  // Starting from 0 means that a file whose records all stand at 0 lists them all.
  int best = 0;
  while (std::optional<TopPickRecord> record = records.next())
    best = std::max(best, text::leading_decimal(record->percent));
  return best;
}

// One pickmaster: NAME to width 37, PERIOD to 14, CORRECT to 17, PERCENT and "%".
void send_pickmaster(door::Door& door, const TopPickRecord& record) {
  // The lead, name, period and correct picks take 1 + 37 + 14 + 17 = 69 columns, so a percentage
  // of up to 9 characters fits the limit of 78; a longer one shortens the name field instead.
  const std::string rest =
      padded(record.period, 14) + padded(record.correct, 17) + padded(record.percent, 0);
  door.door_set_color(14);
  door.door_puts_list({fitted_row(1, padded(record.name, 37), rest, kLineLimit), "%\r\n"});
}

void next_page(Session& s) {
  door::Door& door = s.door;
  PICKMASTER_PAUSE(s, kPerPage);
  door.door_goto(11, 1);
  // Row 23 is left alone: the next pause sends the same prompt there again.
  for (std::int16_t row = 11; row <= 22; ++row) door.door_clear_line(row);
  door.door_goto(11, 1);
}

}  // namespace

void SHOW_PICKMASTERS(Session& s) {
  end_if_call_ended(s.door);
  if (!has_top_pick_file(s)) return;
  s.door.door_clear_screen();
  PICKMASTER_BANNER(s);
}

void PICKMASTER_BANNER(Session& s) {
  door::Door& door = s.door;
  end_if_call_ended(door);
  door.door_set_color(9);
  send_edge_row(door);
  send_open_row(door);
  send_words_row(door);
  for (std::string_view letters : kLetters) send_letters_row(door, letters);
  send_open_row(door);
  send_edge_row(door);
  door.door_puts(" ");
  door.door_set_color(15);
  door.door_puts(
      "P I C K M A S T E R                PERIOD    CORRECT PICKS    PERCENT CORRECT\r\n");
  door.door_puts(
      " ~~~~~~~~~~~~~~~~~~~                ~~~~~~    ~~~~~~~~~~~~~    ~~~~~~~~~~~~~~~\r\n");
  GET_PICKMASTERS(s);
}

void GET_PICKMASTERS(Session& s) {
  end_if_call_ended(s.door);
  const int best = best_percentage(s);
  std::int16_t entries = 0;
  {
    TopPickRecords records = all_records(s);
    while (std::optional<TopPickRecord> record = records.next()) {
      if (text::leading_decimal(record->percent) != best) continue;
      send_pickmaster(s.door, *record);
      if (++entries == kPerPage) {
        next_page(s);
        // The count starts again at 0 to match the cursor's return to row 11, from which
        // PICKMASTER_PAUSE reckons its new lines.
        entries = 0;
      }
    }
  }
  PICKMASTER_PAUSE(s, entries);
}

void PICKMASTER_PAUSE(Session& s, std::int16_t entries) {
  door::Door& door = s.door;
  end_if_call_ended(door);
  // The cursor stands on row 11 + entries, so the prompt lands on row 23: after 3 records it goes
  // from row 14 down 9. The caller must therefore pass the number of rows sent since row 11.
  send_new_lines(door, 12 - entries);
  door.door_set_color(15);
  door.door_puts("                         < PRESS ANY KEY TO CONTINUE >");
  door.door_goto(24, 80);
  door.door_wait_key();
}

}  // namespace qpool
