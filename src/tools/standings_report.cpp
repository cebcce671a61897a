// The standings as the sysop reads them (plain text) and as callers read them in a bulletin
// (code page 437 with the door's colours and frames).
#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "pool/data/line_rules.hpp"
#include "pool/data/pool_config_file.hpp"
#include "text/centring.hpp"
#include "text/cp437.hpp"
#include "tools/standings.hpp"

namespace qpool::tools {

namespace {

using namespace text::literals;

// The columns of the two tables, the same in both forms.
constexpr std::size_t kPlaceWidth = 5, kNumberWidth = 5, kPercentWidth = 7, kPeriodWidth = 6;
constexpr std::string_view kGap = "  ";

std::string heading(const SeasonStandings& standings) {
  return "QUORVANDALE" + std::string(sport_word(standings.sport_letter)) + "SEASON STANDINGS";
}

// A name as a table shows it: a control character, which would reach the terminal or the
// caller's screen as it stands, is shown as "?".
std::string shown_name(std::string_view name) {
  std::string shown(name);
  for (char& c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = '?';
  }
  return shown;
}

std::string right_aligned(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}
std::string left_aligned(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}
std::string number(int n, std::size_t width) { return right_aligned(std::to_string(n), width); }
std::string percent(int n) { return right_aligned(std::to_string(n) + "%", kPercentWidth); }

// "1-4", "1-2, 4, 6-7".
std::string period_ranges(const std::vector<int>& periods) {
  std::string text;
  for (std::size_t i = 0; i < periods.size();) {
    std::size_t j = i;
    while (j + 1 < periods.size() && periods[j + 1] == periods[j] + 1) ++j;
    if (!text.empty()) text += ", ";
    text += std::to_string(periods[i]);
    if (j > i) text += "-" + std::to_string(periods[j]);
    i = j + 1;
  }
  return text;
}

std::string summary(const SeasonStandings& standings) {
  if (standings.periods.empty()) return "No period has been scored yet.";
  const char* periods = standings.periods.size() == 1 ? "Period " : "Periods ";
  return periods + period_ranges(standings.periods) + " counted, " +
         std::to_string(standings.games) + (standings.games == 1 ? " game" : " games");
}

std::string unfinished_note(const SeasonStandings& standings) {
  return "Period " + std::to_string(standings.unfinished_period) +
         " awaits its results: its line in WIN.FIL, of an update that did not finish, is not "
         "counted.";
}

// The rows of the two tables. With `cut` a name longer than its column is cut (the bulletin's
// columns are fixed); without, a longer one stands whole.
std::string player_header() {
  return right_aligned("PLACE", kPlaceWidth) + std::string(kGap) +
         left_aligned("PLAYER", kNameWidth) + std::string(kGap) + "GAMES" + std::string(kGap) +
         "RIGHT" + std::string(kGap) + "PERCENT";
}
std::string player_row(const PlayerStanding& player, bool cut) {
  std::string name = shown_name(player.name);
  if (cut) name = name.substr(0, kNameWidth);
  return number(player.place, kPlaceWidth) + std::string(kGap) + left_aligned(name, kNameWidth) +
         std::string(kGap) + number(player.games, kNumberWidth) + std::string(kGap) +
         number(player.right, kNumberWidth) + std::string(kGap) + percent(player.percent);
}
std::string picker_header() {
  return "PERIOD" + std::string(kGap) + left_aligned("PLAYER", kNameWidth) + std::string(kGap) +
         "RIGHT" + std::string(kGap) + "PERCENT";
}
std::string picker_row(const PeriodPicker& picker, bool cut) {
  std::string name = shown_name(picker.name);
  if (cut) name = name.substr(0, kNameWidth);
  return number(picker.period, kPeriodWidth) + std::string(kGap) + left_aligned(name, kNameWidth) +
         std::string(kGap) + number(picker.right, kNumberWidth) + std::string(kGap) +
         percent(picker.percent);
}
std::string nobody_row(int period) {
  return number(period, kPeriodWidth) + std::string(kGap) + "nobody picked a winner";
}

// Calls `row(picker)` for each best picker, `nobody(period)` for a counted period without one.
template <typename Row, typename Nobody>
void each_period_best(const SeasonStandings& standings, Row&& row, Nobody&& nobody) {
  for (int period : standings.periods) {
    bool any = false;
    for (const PeriodPicker& picker : standings.pickers) {
      if (picker.period != period) continue;
      row(picker);
      any = true;
    }
    if (!any) nobody(period);
  }
}

// The door's colour sequences (colour codes 9 to 15), so that the bulletin looks like its screens.
std::string_view colour(int code) {
  static constexpr std::array<std::string_view, 7> kBright = {
      "\x1b[1;34m", "\x1b[1;32m", "\x1b[1;36m", "\x1b[1;31m",
      "\x1b[1;35m", "\x1b[1;33m", "\x1b[1;37m"};
  return kBright[static_cast<std::size_t>(std::clamp(code, 9, 15) - 9)];
}
constexpr int kFrame = 9, kWinners = 10, kRows = 11, kNobody = 12, kPickersTitle = 13, kTitle = 14,
              kHeader = 15;

// The bulletin's frame: a blank, then 78 columns from one double line to the other, so that no
// line reaches column 80, where a terminal would wrap it before its CR LF.
constexpr std::size_t kInside = 76;

class Bulletin {
 public:
  Bulletin() { text_ = "\x1b[0m"; }

  void top() { rule("╔"_cp437, "╗"_cp437); }
  void middle() { rule("╠"_cp437, "╣"_cp437); }
  void bottom() { rule("╚"_cp437, "╝"_cp437); }
  // A line of the frame with `inside` centred in it.
  void centred(int code, const std::string& inside) {
    const std::size_t left = text::centring_blanks(inside.size(), kInside);
    line(code, std::string(left, ' ') + inside);
  }
  // A row of a table that is `width` wide, centred as a block.
  void row(int code, const std::string& inside, std::size_t width) {
    line(code, std::string(text::centring_blanks(width, kInside), ' ') + inside);
  }
  std::string done() { return text_ + "\x1b[0m"; }

 private:
  void rule(std::string_view left, std::string_view right) {
    text_ += " " + std::string(colour(kFrame)) + std::string(left) +
             std::string(kInside, "═"_cp437[0]) + std::string(right) + "\r\n";
  }
  void line(int code, std::string inside) {
    inside = inside.substr(0, kInside);
    inside.append(kInside - inside.size(), ' ');
    const std::string side = std::string(colour(kFrame)) + std::string("║"_cp437);
    text_ += " " + side + std::string(colour(code)) + inside + side + "\r\n";
  }

  std::string text_;
};

void bulletin_players(const SeasonStandings& standings, Bulletin& out) {
  const std::size_t width = player_header().size();
  out.row(kHeader, player_header(), width);
  out.row(kHeader, std::string(width, '~'), width);
  if (standings.players.empty()) out.centred(kRows, "No player has a file yet.");
  for (const PlayerStanding& player : standings.players) {
    out.row(player.place == 1 && player.right > 0 ? kTitle : kRows, player_row(player, true),
            width);
  }
}

void bulletin_pickers(const SeasonStandings& standings, Bulletin& out) {
  const std::size_t width = picker_header().size();
  out.centred(kPickersTitle, "BEST PICKERS OF EACH PERIOD");
  out.row(kHeader, picker_header(), width);
  out.row(kHeader, std::string(width, '~'), width);
  each_period_best(
      standings, [&](const PeriodPicker& p) { out.row(kWinners, picker_row(p, true), width); },
      [&](int period) { out.row(kNobody, nobody_row(period), width); });
}

std::string plain_text(const SeasonStandings& standings) {
  std::string text = heading(standings) + "\n" + summary(standings) + "\n";
  if (standings.unfinished_period != 0) text += unfinished_note(standings) + "\n";
  text += "\n" + player_header() + "\n";
  if (standings.players.empty()) text += "No player has a file yet.\n";
  for (const PlayerStanding& player : standings.players) text += player_row(player, false) + "\n";
  if (standings.periods.empty()) return text;
  text += "\nBEST PICKERS OF EACH PERIOD\n" + picker_header() + "\n";
  each_period_best(
      standings, [&](const PeriodPicker& p) { text += picker_row(p, false) + "\n"; },
      [&](int period) { text += nobody_row(period) + "\n"; });
  return text;
}

}  // namespace

// Laid out in CP437, one byte a column, then put in UTF-8 for the sysop's terminal: a name's byte
// 80h-9Fh is its CP437 letter there, never a C1 control.
std::string standings_text(const SeasonStandings& standings) {
  return text::cp437_to_utf8(plain_text(standings));
}

std::string standings_bulletin(const SeasonStandings& standings) {
  Bulletin out;
  out.top();
  out.centred(kTitle, heading(standings));
  out.centred(kRows, summary(standings));
  if (standings.unfinished_period != 0) {
    out.centred(kRows, "Period " + std::to_string(standings.unfinished_period) +
                           " awaits its results and is not counted.");
  }
  out.middle();
  bulletin_players(standings, out);
  if (!standings.periods.empty()) {
    out.middle();
    bulletin_pickers(standings, out);
  }
  out.bottom();
  return out.done();
}

}  // namespace qpool::tools
