#include "game/screens.hpp"

#include <array>
#include <string_view>

#include "game/version.hpp"
#include "play/farewell.hpp"
#include "play/screen_parts.hpp"
#include "pool/program_end.hpp"
#include "text/cp437.hpp"

namespace qpool {

using namespace text::literals;

namespace {

// One row of a picture: the blanks before it and its characters.
struct ArtRow {
  int lead;
  std::string_view text;
};

// The banner's large letters, three rows each: THE (colour 12), the Q (15), UORVANDALE (9).
struct BannerRow {
  std::string_view the, first, rest;
};
constexpr std::array<BannerRow, 3> kBanner = {{
    {"   ═╦═  ╥ ╥  ╔══   "_cp437, "╔═╗   "_cp437,
     "╥ ╥  ╔═╗  ╔═╗  ╥   ╥  ╔═╗  ╔╗ ╥  ╦═╗  ╔═╗  ╥    ╔══\r\n"_cp437},
    {"    ║   ╠═╣  ╠═    "_cp437, "║ ║   "_cp437,
     "║ ║  ║ ║  ╠╦╝  ╚╗ ╔╝  ╠═╣  ║╚╗║  ║ ║  ╠═╣  ║    ╠═ \r\n"_cp437},
    {"    ╨   ╨ ╨  ╚══   "_cp437, "╚═╬╛  "_cp437,
     "╚═╝  ╚═╝  ╨╚═   ╚═╝   ╨ ╨  ╨ ╚╝  ╩═╝  ╨ ╨  ╚══  ╚══\r\n"_cp437},
}};

void send_lead(door::Door& door, int lead) { door.door_puts(std::string(lead, ' ')); }

void send_banner(door::Door& door) {
  for (const BannerRow& row : kBanner) {
    door.door_set_color(12);
    door.door_puts(row.the);
    door.door_set_color(15);
    door.door_puts(row.first);
    door.door_set_color(9);
    door.door_puts(row.rest);
  }
}

bool is_letter(char c) { return c >= 'A' && c <= 'Z'; }

// A row sent character by character after its lead; `colour_of` gives each character's colour,
// or -1 where the colour is left as it is.
template <typename ColourOf>
void send_row_by_character(door::Door& door, const ArtRow& row, ColourOf colour_of) {
  send_lead(door, row.lead);
  for (char c : row.text) {
    if (const int colour = colour_of(c); colour >= 0) door.door_set_color(colour);
    door.door_putc(static_cast<unsigned char>(c));
  }
}

constexpr std::array<ArtRow, 7> kFootball = {{
    {25, "┌───┬─┬─┬─┬─┬─┬─┬─┬─┬─┬─┬───┐"_cp437},
    {25, "│   │ │ │ │ │ │ │ │ │ │ │   │"_cp437},
    {25, "│   │ │F│O│O│T│B│A│L│L│ │   │"_cp437},
    {25, "│┤  │ │ │ │ │ │ │ │ │ │ │  ├│"_cp437},
    {25, "│   │ │ │ │P│O│O│L│ │ │ │   │"_cp437},
    {25, "│   │ │ │ │ │ │ │ │ │ │ │   │"_cp437},
    {25, "└───┴─┴─┴─┴─┴─┴─┴─┴─┴─┴─┴───┘"_cp437},
}};

// Rows 3 and 5 carry the words in colour 10; there the colour is set before every character.
void send_football(door::Door& door) {
  door.door_set_color(15);
  door.door_newline();
  for (std::size_t i = 0; i < kFootball.size(); ++i) {
    const bool words = i == 2 || i == 4;
    send_row_by_character(door, kFootball[i],
                          [words](char c) { return words ? (is_letter(c) ? 10 : 15) : -1; });
    door.door_newline();
  }
}

constexpr std::array<ArtRow, 9> kBaseball = {{
    {38, "*■*"_cp437},
    {37, "*****"},
    {25, "B   A   S * E * B * A   L   L"},
    {33, "*************"},
    {31, "■*******Θ*******■"_cp437},
    {33, "*************"},
    {33, "P * O * O * L"},
    {37, "*****"},
    {38, "*■*"_cp437},
}};

// The field's rows as texts, one text per run of one colour: asterisks 10, bases and mound 15.
void send_field_row(door::Door& door, const ArtRow& row) {
  send_lead(door, row.lead);
  std::size_t start = 0;
  while (start < row.text.size()) {
    const bool grass = row.text[start] == '*';
    std::size_t end = start;
    while (end < row.text.size() && (row.text[end] == '*') == grass) ++end;
    door.door_set_color(grass ? 10 : 15);
    door.door_puts(row.text.substr(start, end - start));
    start = end;
  }
}

// The letters of rows 3 and 7 in colour 6, the asterisks between them 10, character by character.
void send_baseball(door::Door& door) {
  for (std::size_t i = 0; i < kBaseball.size(); ++i) {
    if (i == 2 || i == 6) {
      send_row_by_character(door, kBaseball[i],
                            [](char c) { return is_letter(c) ? 6 : (c == '*' ? 10 : -1); });
    } else {
      send_field_row(door, kBaseball[i]);
    }
    if (i + 1 < kBaseball.size()) door.door_newline();
  }
}

constexpr std::array<ArtRow, 7> kBasketball = {{
    {25, "┌─────────────┬─────────────┐"_cp437},
    {25, "│    B A S K E│T B A L L    │"_cp437},
    {25, "├────┐        │        ┌────┤"_cp437},
    {25, "│├O  │       ( )       │  O┤│"_cp437},
    {25, "├────┘        │        └────┤"_cp437},
    {25, "│          P O│O L          │"_cp437},
    {25, "└─────────────┴─────────────┘"_cp437},
}};

// Every character white, but the words of rows 2 and 6 and the hoops of row 4 in colour 6.
void send_basketball(door::Door& door) {
  door.door_newline();
  for (std::size_t i = 0; i < kBasketball.size(); ++i) {
    const bool words = i == 1 || i == 3 || i == 5;
    send_row_by_character(door, kBasketball[i],
                          [words](char c) { return words && is_letter(c) ? 6 : 15; });
    door.door_newline();
  }
}

constexpr int kBoxLead = 31;

// The generic box: rows 2 and 4 hold a word in colour 5 between their frame characters.
void send_generic(door::Door& door) {
  door.door_newline();
  door.door_newline();
  door.door_set_color(11);
  const std::string lead(kBoxLead, ' ');
  door.door_puts(lead + std::string("╔═══════════════╗\r\n"_cp437));
  for (std::string_view word : {" P   O   O   L", " D   O   O   R"}) {
    door.door_puts(lead + std::string("║"_cp437));
    door.door_set_color(5);
    door.door_puts(word);
    door.door_set_color(11);
    door.door_puts(" ║\r\n"_cp437);
    if (word[1] == 'P') door.door_puts(lead + std::string("║ · · · · · · · ║\r\n"_cp437));
  }
  door.door_puts(lead + std::string("╚═══════════════╝\r\n"_cp437));
  door.door_newline();
}

}  // namespace

void SHOW_TITLE(Session& s) {
  door::Door& door = s.door;
  end_if_call_ended(door);
  door.door_clear_screen();
  door.door_set_color(14);
  door.door_goto(10, 1);
  send_centred(door, s.bbs_name);
  door.door_goto(14, 33);
  door.door_set_color(5);
  door.door_puts("p r e s e n t s");
  door.door_goto(24, 80);
  door.pause_seconds(5);
}

void SPORT_ART(Session& s, char sport_letter) {
  switch (sport_letter) {
    case 'F':
      send_football(s.door);
      break;
    case 'B':
      send_baseball(s.door);
      break;
    case 'H':
      send_basketball(s.door);
      break;
    default:
      send_generic(s.door);
  }
}

void SHOW_VERSION(Session& s) {
  door::Door& door = s.door;
  end_if_call_ended(door);
  door.door_clear_screen();
  door.door_newline();
  send_banner(door);
  door.door_set_color(14);
  send_rule(door, 3, 73);
  door.door_newline();
  door.door_newline();
  SPORT_ART(s, s.config.sport_letter());
  door.door_newline();
  door.door_newline();
  door.door_set_color(15);
  door.door_puts("                                  Version " QPOOL_VERSION "\r\n");
  door.door_newline();
  door.door_newline();
  door.door_goto(24, 80);
  door.pause_seconds(8);
}

}  // namespace qpool
