#pragma once
// qpoolctl standings [POOL_DIR] [--ansi]: the season so far, from the pool's own files. The
// periods counted are those with a result line in WIN.FIL; every player file has a row, its games
// being the results of every counted period (a U among them, and a period the player did not
// pick), its right picks counted as the results update counts them. Each period's best pickers
// are worked out again the same way, not read from TOP_PICK.FIL, which spans seasons and repeats
// a period whose update was run again. A folder whose WIN.FIL spans seasons (two lines of one
// period, or lines the current period has not reached) is refused: its player files then mix
// seasons' picks too.
#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qpool::tools {

// The arguments of the subcommand, as its usage shows them.
inline constexpr std::string_view kStandingsArguments = "[POOL_DIR] [--ansi]";

struct PlayerStanding {
  std::string name;  // line 1 of the player file without its line end and trailing blanks
  std::string file;  // the player file's name on disk
  int games = 0;     // the results of every counted period
  int right = 0;
  int percent = 0;  // the integer part of 100 x right / games
  int place = 0;    // 1 for the best; players with as many right picks share a place
};

// One of a period's best pickers: every player at the period's best count, when it is above 0.
struct PeriodPicker {
  int period = 0;
  std::string name;
  int right = 0;
  int games = 0;
  int percent = 0;
};

struct SeasonStandings {
  char sport_letter = '\0';
  std::vector<int> periods;             // the periods counted, in order
  int games = 0;                        // the results of all of them
  std::vector<PlayerStanding> players;  // best first, ties in player-file order
  std::vector<PeriodPicker> pickers;    // by period, each period's in player-file order
  // The current period's result line under W: an update that has not finished wrote it (the next
  // update takes it back), so it is not counted. 0 when there is none.
  int unfinished_period = 0;
};

// Why no standings were made: the exit code (kExitRefused for a folder whose files span
// seasons, kExitUsage for one that cannot be read) and the message.
struct NoStandings {
  int code = 0;
  std::string message;
};

std::variant<SeasonStandings, NoStandings> season_standings(const std::filesystem::path& dir);

// The standings as plain text (in UTF-8, the names' CP437 letters translated), and as a bulletin a
// BBS shows its callers: code page 437 with the door's colours and box drawing, lines of at most 79
// columns each ended by CR LF (no cursor movement, so that a bulletin viewer pages it as it
// stands), the colours reset at the end.
std::string standings_text(const SeasonStandings& standings);
std::string standings_bulletin(const SeasonStandings& standings);

int standings_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace qpool::tools
