// qpoolctl standings on a played season against counts made by hand, the folders it refuses or
// cannot read, the bulletin as a caller's terminal shows it, and the real program.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "season_fixture.hpp"
#include "support/vterm_screen.hpp"
#include "tools/standings.hpp"

namespace qpool::test {
namespace {

using tools::NoStandings;
using tools::SeasonStandings;

// Unwraps the variant that season_standings returns, for tests that expect success. A refusal is
// recorded as a test failure carrying its own message, and empty standings go back so that the
// caller still gets a value. ADD_FAILURE is used because GoogleTest's ASSERT macros return void
// and so cannot stand in a function that returns something.
SeasonStandings standings_of(const PlayedSeason& season) {
  auto standings = tools::season_standings(season.path());
  if (const auto* none = std::get_if<NoStandings>(&standings)) {
    ADD_FAILURE() << none->message;
    return {};
  }
  return std::get<SeasonStandings>(standings);
}

// The mirror of standings_of, for folders that must be turned down: here the refusal is the wanted
// result, and getting standings is the failure. The default NoStandings returned in that case lets
// the caller's checks of code and message run on.
NoStandings refusal_of(const PlayedSeason& season) {
  auto standings = tools::season_standings(season.path());
  if (const auto* none = std::get_if<NoStandings>(&standings)) return *none;
  ADD_FAILURE() << "standings were made";
  return {};
}

// One expected line of the standings. The rows are filled by position, so the order of the fields
// matters: the four numbers are games, right, percent and place, and swapping two of them would
// still compile.
struct Row {
  std::string name, file;
  int games, right, percent, place;
};

// The expected rows come from the table above PlayedSeason. Percentages are cut, not rounded: 11
// of 14 is 78.57 and gives 78. Tied players share a place and the next place skips past them,
// hence 1, 1, 3, 4, 4, 6. Within a tie the lower file number comes first, so 1.usr stands before
// 3.usr.
TEST(Standings, CountEveryPlayerAsCountedByHandBestFirstTiesInFileOrder) {
  const PlayedSeason season;
  const SeasonStandings standings = standings_of(season);
  EXPECT_EQ(standings.periods, (std::vector<int>{1, 2, 3, 4}));
  // 4 + 3 + 5 + 2 games. The U in period 2 is one of the 14 though no pick can match it, and CAT
  // DUNN, who skipped that period, is still measured against all 14.
  EXPECT_EQ(standings.games, 14);
  // Zero stands for no unfinished update; the test under status W shows the field holding a period
  // number.
  EXPECT_EQ(standings.unfinished_period, 0);
  const std::vector<Row> by_hand = {
      {"BEN COLE", "1.usr", 14, 11, 78, 1}, {"DEE EVANS", "3.usr", 14, 11, 78, 1},
      {"CAT DUNN", "2.usr", 14, 10, 71, 3}, {"ANN ARBOR", "0.usr", 14, 9, 64, 4},
      {"FAY GRAY", "5.usr", 14, 9, 64, 4},  {"ED FOX", "4.usr", 14, 0, 0, 6},
  };
  // ASSERT rather than EXPECT: with fewer players than expected, the loop below would index past
  // the end of the vector.
  ASSERT_EQ(standings.players.size(), by_hand.size());
  for (std::size_t i = 0; i < by_hand.size(); ++i) {
    const tools::PlayerStanding& got = standings.players[i];
    const Row& want = by_hand[i];
    EXPECT_EQ(got.name, want.name) << "row " << i + 1;
    EXPECT_EQ(got.file, want.file) << want.name;
    EXPECT_EQ(got.games, want.games) << want.name;
    EXPECT_EQ(got.right, want.right) << want.name;
    EXPECT_EQ(got.percent, want.percent) << want.name;
    EXPECT_EQ(got.place, want.place) << want.name;
  }
}

// Worked out again from the player files; TOP_PICK.FIL, which repeats period 2, is not read.
TEST(Standings, GiveEachPeriodsBestPickersAsTheUpdateFindsThem) {
  const PlayedSeason season;
  std::vector<std::string> pickers;
  // The loop takes a member straight from the returned temporary, which keeps the whole
  // SeasonStandings alive until the loop ends.
  for (const tools::PeriodPicker& p : standings_of(season).pickers) {
    // Each picker is flattened into one string, such as "2 BEN COLE 2/3 66", so that one
    // comparison checks the order, the ties and the numbers together. Periods ascend and ties
    // follow file order; 2 of 3 is cut to 66.
    pickers.push_back(std::to_string(p.period) + " " + p.name + " " + std::to_string(p.right) +
                      "/" + std::to_string(p.games) + " " + std::to_string(p.percent));
  }
  EXPECT_EQ(pickers, (std::vector<std::string>{"1 ANN ARBOR 4/4 100", "1 DEE EVANS 4/4 100",
                                               "2 ANN ARBOR 2/3 66", "2 BEN COLE 2/3 66",
                                               "2 FAY GRAY 2/3 66", "3 BEN COLE 5/5 100",
                                               "3 CAT DUNN 5/5 100", "4 CAT DUNN 2/2 100",
                                               "4 DEE EVANS 2/2 100", "4 FAY GRAY 2/2 100"}));
}

TEST(Standings, ReadAsPlainText) {
  const PlayedSeason season;
  // Compared whole, so a change to a column width, a heading or a blank line fails here as well as
  // a wrong number.
  EXPECT_EQ(tools::standings_text(standings_of(season)),
            "QUORVANDALE FOOTBALL SEASON STANDINGS\n"
            "Periods 1-4 counted, 14 games\n"
            "\n"
            "PLACE  PLAYER                        GAMES  RIGHT  PERCENT\n"
            "    1  BEN COLE                         14     11      78%\n"
            "    1  DEE EVANS                        14     11      78%\n"
            "    3  CAT DUNN                         14     10      71%\n"
            "    4  ANN ARBOR                        14      9      64%\n"
            "    4  FAY GRAY                         14      9      64%\n"
            "    6  ED FOX                           14      0       0%\n"
            "\n"
            "BEST PICKERS OF EACH PERIOD\n"
            "PERIOD  PLAYER                        RIGHT  PERCENT\n"
            "     1  ANN ARBOR                         4     100%\n"
            "     1  DEE EVANS                         4     100%\n"
            "     2  ANN ARBOR                         2      66%\n"
            "     2  BEN COLE                          2      66%\n"
            "     2  FAY GRAY                          2      66%\n"
            "     3  BEN COLE                          5     100%\n"
            "     3  CAT DUNN                          5     100%\n"
            "     4  CAT DUNN                          2     100%\n"
            "     4  DEE EVANS                         2     100%\n"
            "     4  FAY GRAY                          2     100%\n");
}

// A period nobody picked counts as games for everyone and has no best picker; a player's name
// with a control character in it reaches no terminal as it stands.
TEST(Standings, APeriodNobodyPickedCountsItsGamesAndNamesNobody) {
  PlayedSeason season;
  season.write("POOL.CFG", "C\r\n6\r\nPAT UPDATER\r\nB\r\n");
  season.write("WIN.FIL", season.read("WIN.FIL") + "5-TT\r\n");
  // The escape byte must come out as a question mark, one column wide, so the numbers after the
  // name stay in their columns.
  season.write("4.usr", "ED \x1b[2JFOX\r\n");
  const SeasonStandings standings = standings_of(season);
  // The 14 games of the fixture and the two of 5-TT. Nobody's right picks change, so the leader's
  // share falls from 78 to 68.
  EXPECT_EQ(standings.games, 16);
  EXPECT_EQ(standings.players[0].percent, 68);  // 11 of 16
  const std::string text = tools::standings_text(standings);
  EXPECT_NE(text.find("QUORVANDALE BASEBALL SEASON STANDINGS\nPeriods 1-5 counted, 16 games\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("     4  FAY GRAY                          2     100%\n"
                      "     5  nobody picked a winner\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("    6  ED ?[2JFOX                       16      0       0%\n"),
            std::string::npos)
      << text;
}

// A name is CP437: the sysop's terminal is shown its characters in UTF-8, so 9Bh is the cent sign
// and never the one-byte CSI (nor 9Dh an OSC), and the columns still line up.
TEST(Standings, ShowANamesCp437CharactersInUtf8) {
  PlayedSeason season;
  // The literal is broken up because a hex escape in C++ takes in every hex digit that follows:
  // written in one piece, \x9b and the 2 after it would be read as a single escape.
  season.write("4.usr",
               "ED \x9b"
               "2J\x9d"
               "0;X\x9c"
               "FOX \x82\r\n");
  const std::string text = tools::standings_text(standings_of(season));
  // The name is 16 characters but 20 bytes in UTF-8, since four of them take two bytes each.
  // Twelve spaces fill the 28 columns of the name field, which holds only if the padding counts
  // characters and not bytes.
  EXPECT_NE(text.find("    6  ED \u00a2"
                      "2J\u00a5"
                      "0;X\u00a3"
                      "FOX \u00e9" +
                      std::string(12, ' ') + "     14      0       0%\n"),
            std::string::npos)
      << text;
  // Walks the text as UTF-8, counting how many continuation bytes the current character still
  // needs. A stray 9Bh would be met where a first byte is due and fail, as 80h to C1h cannot begin
  // a character. Leads stop at EFh because CP437's characters need at most three bytes.
  std::size_t continuation = 0;
  for (const unsigned char byte : text) {
    if (continuation > 0) {
      ASSERT_EQ(byte & 0xC0, 0x80) << text;
      --continuation;
    } else {
      ASSERT_TRUE(byte < 0x80 || (byte >= 0xC2 && byte <= 0xEF)) << text;
      continuation = byte < 0x80 ? 0 : byte < 0xE0 ? 1 : 2;
    }
  }
  // The text must not end in the middle of a character.
  EXPECT_EQ(continuation, 0u);
}

// No WIN.FIL yet: every player file has its row, with no games.
TEST(Standings, BeforeTheFirstUpdateListThePlayersWithNoGames) {
  PlayedSeason season;
  season.write("POOL.CFG", "U\r\n1\r\nPAT UPDATER\r\nF\r\n");
  // An absent WIN.FIL is an ordinary state before the first update, unlike one that is there but
  // cannot be read, which is refused with code 2 further down.
  std::filesystem::remove(season.path() / "WIN.FIL");
  const SeasonStandings standings = standings_of(season);
  EXPECT_TRUE(standings.periods.empty());
  ASSERT_EQ(standings.players.size(), 6u);
  EXPECT_EQ(standings.players[0].name, "ANN ARBOR");
  // With nothing right for anyone, all six tie: the first and the last row both have place 1, and
  // the order is that of the files.
  EXPECT_EQ(standings.players[0].place, 1);
  EXPECT_EQ(standings.players[5].place, 1);
  // 69 is the length of the two expected lines with their newlines, 38 and 31, so only the start
  // of the text is compared.
  EXPECT_EQ(tools::standings_text(standings).substr(0, 69),
            "QUORVANDALE FOOTBALL SEASON STANDINGS\nNo period has been scored yet.\n");
}

// Under W, the current period's line belongs to an update that did not finish: not counted.
TEST(Standings, LeaveOutTheLineOfAnUpdateThatDidNotFinish) {
  PlayedSeason season;
  // W with period 4 makes the fixture's own last line, 4-12, the one in doubt; WIN.FIL itself is
  // left as it was.
  season.write("POOL.CFG", "W\r\n4\r\nPAT UPDATER\r\nF\r\n");
  const SeasonStandings standings = standings_of(season);
  EXPECT_EQ(standings.periods, (std::vector<int>{1, 2, 3}));
  // Period 4's two games drop out of the 14. BEN COLE loses one right pick and has 10, DEE EVANS
  // loses two and has 9, so their tie at the top is gone.
  EXPECT_EQ(standings.games, 12);
  EXPECT_EQ(standings.unfinished_period, 4);
  EXPECT_EQ(standings.players[0].name, "BEN COLE");
  EXPECT_EQ(standings.players[0].right, 10);
  EXPECT_NE(tools::standings_text(standings).find(
                "Period 4 awaits its results: its line in WIN.FIL, of an update that did "
                "not finish, is not counted.\n"),
            std::string::npos);
}

// One way of making WIN.FIL disagree with itself or with POOL.CFG. The two win_ texts are put
// around the season's own four lines, so they need their own line ends. The text in says follows
// the file's path directly and therefore starts with a colon and the line number at fault.
struct MixedFolder {
  const char* name;
  const char* pool_cfg;  // nullptr: as the season left it
  const char* win_before;
  const char* win_after;
  std::string says;
};

// GoogleTest finds this through the argument's namespace and prints the case's name in its
// messages, instead of the bytes of the struct. It has to stay in the same namespace as
// MixedFolder.
void PrintTo(const MixedFolder& c, std::ostream* out) { *out << c.name; }

class StandingsOfAMixedFolder : public ::testing::TestWithParam<MixedFolder> {};

// WIN.FIL's lines span seasons: the player files may then mix them too, and nothing is counted.
TEST_P(StandingsOfAMixedFolder, AreRefusedUntilANewSeasonIsMade) {
  const MixedFolder& c = GetParam();
  PlayedSeason season;
  if (c.pool_cfg != nullptr) season.write("POOL.CFG", c.pool_cfg);
  season.write("WIN.FIL", std::string(c.win_before) + season.read("WIN.FIL") + c.win_after);
  const NoStandings refusal = refusal_of(season);
  // Code 1 is for a folder that was read but is refused; a folder or file that cannot be read
  // gives 2.
  EXPECT_EQ(refusal.code, 1);
  const std::string expected = (season.path() / "WIN.FIL").string() + c.says +
                               ": the folder holds more than one season, and its player files "
                               "may mix the seasons' picks; run new-season first";
  EXPECT_EQ(refusal.message, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Refused, StandingsOfAMixedFolder,
    ::testing::Values(
        MixedFolder{"EarlierSeasonFirst", nullptr, "1-22\r\n2-11\r\n", "",
                    ":3 holds results of period 1 again (line 1 holds them too)"},
        MixedFolder{"APeriodTwice", nullptr, "", "2-111\r\n",
                    ":5 holds results of period 2 again (line 2 holds them too)"},
        MixedFolder{"PastTheCurrentPeriod", nullptr, "", "6-12\r\n",
                    ":5 holds results of period 6, past the current period 5"},
        MixedFolder{"AtTheCurrentPeriodOutsideW", "U\r\n4\r\nPAT UPDATER\r\nF\r\n", "", "",
                    ":4 holds results of period 4, the current period, while POOL.CFG's status "
                    "is not W"}),
    [](const auto& info) { return std::string(info.param.name); });

// A folder that is not a pool, or a pool file that is there but cannot be read.
TEST(Standings, OfAFolderThatCannotBeReadSayWhichFile) {
  struct Case {
    const char* name;
    std::string says;
  } cases[] = {
      {"POOL.CFG", "cannot read "}, {"WIN.FIL", "cannot read "}, {"3.usr", "cannot read "}};
  for (const Case& c : cases) {
    // A fresh season for each case, so the damage done for one file cannot decide the result for
    // the next.
    PlayedSeason season;
    std::filesystem::remove(season.path() / c.name);
    // POOL.CFG only has to be missing. The other two are replaced by a directory of the same name,
    // so that the entry exists but cannot be read as a file; for WIN.FIL, absence alone would mean
    // a season with no results yet.
    if (std::string(c.name) != "POOL.CFG")
      std::filesystem::create_directory(season.path() / c.name);
    const NoStandings refusal = refusal_of(season);
    EXPECT_EQ(refusal.code, 2) << c.name;
    EXPECT_EQ(refusal.message, c.says + (season.path() / c.name).string()) << c.name;
  }
}

// The bulletin through a caller's terminal: framed, coloured as the door colours, nothing that
// moves the cursor, every line short of column 80, and the colours reset at the end.
TEST(StandingsBulletin, ShowsOnACallersTerminalAsTheTableReads) {
  const PlayedSeason season;
  const std::string bulletin = tools::standings_bulletin(standings_of(season));
  // Forty rows hold the 27 of the bulletin without scrolling, so row 1 on the screen is still the
  // bulletin's first line when it is checked.
  VtermScreen screen(40, 80);
  screen.feed_cp437(bulletin);
  const std::vector<std::string> rows = {
      " ╔════════════════════════════════════════════════════════════════════════════╗",
      " ║                   QUORVANDALE FOOTBALL SEASON STANDINGS                    ║",
      " ║                       Periods 1-4 counted, 14 games                        ║",
      " ╠════════════════════════════════════════════════════════════════════════════╣",
      " ║         PLACE  PLAYER                        GAMES  RIGHT  PERCENT         ║",
      " ║         ~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~         ║",
      " ║             1  BEN COLE                         14     11      78%         ║",
      " ║             1  DEE EVANS                        14     11      78%         ║",
      " ║             3  CAT DUNN                         14     10      71%         ║",
      " ║             4  ANN ARBOR                        14      9      64%         ║",
      " ║             4  FAY GRAY                         14      9      64%         ║",
      " ║             6  ED FOX                           14      0       0%         ║",
      " ╠════════════════════════════════════════════════════════════════════════════╣",
      " ║                        BEST PICKERS OF EACH PERIOD                         ║",
      " ║            PERIOD  PLAYER                        RIGHT  PERCENT            ║",
      " ║            ~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~            ║",
      " ║                 1  ANN ARBOR                         4     100%            ║",
      " ║                 1  DEE EVANS                         4     100%            ║",
      " ║                 2  ANN ARBOR                         2      66%            ║",
      " ║                 2  BEN COLE                          2      66%            ║",
      " ║                 2  FAY GRAY                          2      66%            ║",
      " ║                 3  BEN COLE                          5     100%            ║",
      " ║                 3  CAT DUNN                          5     100%            ║",
      " ║                 4  CAT DUNN                          2     100%            ║",
      " ║                 4  DEE EVANS                         2     100%            ║",
      " ║                 4  FAY GRAY                          2     100%            ║",
      " ╚════════════════════════════════════════════════════════════════════════════╝",
  };
  // The screen counts rows from 1, the vector from 0.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(screen.row_text(static_cast<int>(i + 1)), rows[i]) << "row " << i + 1;
  }
  EXPECT_EQ(screen.row_text(static_cast<int>(rows.size() + 1)), "");
  // The last line ends with a line break, leaving the cursor at the start of row 28. Each row is
  // 79 columns wide, so the terminal does not wrap and add rows of its own.
  EXPECT_EQ(screen.cursor(), std::make_pair(static_cast<int>(rows.size() + 1), 1));
  // Sample cells rather than the whole screen: the frame at both edges, the titles, the headings
  // and the rows. Rows 7 and 8, the two players tied at place 1, share a colour that differs from
  // that of the places below, in rows 9 and 12.
  struct Colour {
    int row, col, fg;
  } colours[] = {{1, 2, 9},   {2, 2, 9},   {2, 22, 14},  {3, 26, 11},  {5, 12, 15},  {7, 16, 14},
                 {8, 16, 14}, {9, 16, 11}, {12, 16, 11}, {14, 27, 13}, {17, 19, 10}, {2, 79, 9}};
  for (const Colour& c : colours) {
    EXPECT_EQ(screen.cell(c.row, c.col).fg, c.fg) << "row " << c.row << " column " << c.col;
    EXPECT_TRUE(screen.cell(c.row, c.col).bold) << "row " << c.row << " column " << c.col;
  }
  // Colours alone: every sequence is a colour's, the first and the last a reset.
  const std::string without_colours =
      std::regex_replace(bulletin, std::regex("\x1b\\[[0-9;]*m"), "");
  // Once the sequences ending in m are taken out, no escape byte may be left; one that moved the
  // cursor or cleared the screen would still show here.
  EXPECT_EQ(without_colours.find('\x1b'), std::string::npos);
  EXPECT_TRUE(bulletin.starts_with("\x1b[0m"));
  EXPECT_TRUE(bulletin.ends_with("\r\n\x1b[0m"));
  // Deleting everything but the newlines leaves one character per line, so this counts the lines
  // sent: 27, as many as the rows expected.
  EXPECT_EQ(std::regex_replace(without_colours, std::regex("[^\n]"), "").size(), rows.size());
}

// The real program as a sysop runs it: in the pool's folder, or naming it.
TEST(StandingsProgram, PrintsTheStandingsOrTheBulletinAndRefusesAMixedFolder) {
  PlayedSeason season;
  const ToolRun text = run_qpoolctl_in(season.path(), "standings");
  EXPECT_EQ(text.code, 0) << text.err;
  // The program's output must equal the library's text byte for byte, with nothing added before or
  // after it. Run inside the pool's folder, it needs no argument.
  EXPECT_EQ(text.out, tools::standings_text(standings_of(season)));
  const ToolRun bulletin =
      run_qpoolctl_in("/", "standings --ansi '" + season.path().string() + "'");
  // Run from the root folder, so the pool can only be found through the path given, and with the
  // option placed before that path.
  EXPECT_EQ(bulletin.code, 0) << bulletin.err;
  EXPECT_EQ(bulletin.out, tools::standings_bulletin(standings_of(season)));
  EXPECT_EQ(bulletin.err, "");

  season.write("WIN.FIL", season.read("WIN.FIL") + "6-11\r\n");
  const ToolRun mixed = run_qpoolctl_in(season.path(), "standings");
  EXPECT_EQ(mixed.code, 1);
  // A refusal leaves standard output empty and writes to standard error alone, so a bulletin
  // redirected to a file does not end up holding an error message.
  EXPECT_EQ(mixed.out, "");
  // The file is named without a folder because the program ran inside it; the tests that call the
  // library with a full path expect that path in the message.
  EXPECT_TRUE(mixed.err.starts_with("qpoolctl standings: WIN.FIL:5 holds results of period 6"))
      << mixed.err;
  EXPECT_TRUE(mixed.err.ends_with("; run new-season first\n")) << mixed.err;

  const ToolRun missing = run_qpoolctl_in("/", "standings /nonexistent-pool");
  EXPECT_EQ(missing.code, 2);
  EXPECT_EQ(missing.err,
            "qpoolctl standings: cannot read the pool's folder /nonexistent-pool: No such file or "
            "directory\n");
  // An unknown option gives the usage line and code 2, the same code as for a folder that cannot
  // be read.
  const ToolRun wrong = run_qpoolctl_in("/", "standings --html");
  EXPECT_EQ(wrong.code, 2);
  EXPECT_EQ(wrong.err, "usage: qpoolctl standings [POOL_DIR] [--ansi]\n");
}

}  // namespace
}  // namespace qpool::test
