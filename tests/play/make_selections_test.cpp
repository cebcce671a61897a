/*
 * Drives the pick-entry screen with scripted keys and checks what the caller saw, what stays in
 * the pick line and how the run ended. Keys are queued first with type or type_at, then run
 * executes the screen. The string type_at returns is filled during the run with what had been sent
 * when its key arrived, so it is read only afterwards. A run gives kReturned when the screen goes
 * back to its caller and an exit code when the program ends.
 */
#include "play/make_selections.hpp"

#include "play/play_fixture.hpp"

namespace qpool::test {
namespace {

class MakeSelectionsTest : public PlayTest {
 protected:
  // Three games in period 5 are the starting point, so the third pick completes a line; a test
  // that needs another state calls pool or schedule again.
  MakeSelectionsTest() {
    pool('U', 5);
    schedule(5, "Week of October 4", {"RAMS,BEARS", "COLTS,JETS", "EAGLES,GIANTS"});
  }
  // The 5-12T line is the one for the current period: 1, 2 and T for the three games in order.
  void saved_picks() { player(0, "JO SMITH", {"4-121", "5-12T"}, true); }
  // Only a period 4 line exists, so a screen that mistook it for the current picks would show 1,
  // 2, 1 instead of blanks.
  void no_saved_picks() { player(0, "JO SMITH", {"4-121"}, true); }
};

TEST_F(MakeSelectionsTest, ShowsTheSavedPicksInTheirBrackets) {
  saved_picks();
  type_at(1000, "Q");
  EXPECT_EQ(run([&] { MAKE_SELECTIONS(s); }), kReturned);
  const auto screen = this->screen();
  EXPECT_TRUE(screen->matches_file(expected("make_selections_saved.screen")));
  EXPECT_EQ(screen->cursor(), std::make_pair(23, 66));
}

// A caller without colour gets the same screen and no colour sequence.
TEST_F(MakeSelectionsTest, APlainCallerGetsTheSameTextWithoutColour) {
  saved_picks();
  sim.door.state().color_enabled = 0;
  type_at(1000, "Q");
  EXPECT_EQ(run([&] { MAKE_SELECTIONS(s); }), kReturned);
  EXPECT_EQ(line->sent.find("\x1b[1;"), std::string::npos);
  EXPECT_EQ(line->sent.find("\x1b[0;"), std::string::npos);
  const auto plain = this->screen();
  std::string rule;
  // The rule character takes several bytes in UTF-8, so it is appended as a string; the fill
  // constructor of std::string repeats only a single char.
  for (int i = 0; i < 19; ++i) rule += "─";
  EXPECT_EQ(plain->row_text(1), "    " + rule + " QUORVANDALE FOOTBALL SELECTIONS " + rule);
  // Index 62 is column 63, which puts the bracket at column 65 and the pick at column 66, the cell
  // the redraw tests read.
  EXPECT_EQ(plain->row_text(6).substr(62), "  [1]");
  EXPECT_EQ(plain->row_text(23),
            "             Enter 1 (Team 1), 2 (Team 2), T (Tie), or Q (Quit):");
  EXPECT_EQ(plain->cursor(), std::make_pair(23, 66));
}

// Without saved picks every bracket is blank; the first pick is echoed in yellow at row 6.
TEST_F(MakeSelectionsTest, FifteenGamesFillRowsSixToTwenty) {
  no_saved_picks();
  // Replaces the three-game schedule: with the first game on row 6, the fifteenth lands on row 20.
  schedule(5, "Week of October 4",
           {"RAMS,BEARS", "COLTS,JETS", "EAGLES,GIANTS", "LIONS,PACKERS", "BILLS,DOLPHINS",
            "CHIEFS,RAIDERS", "SAINTS,FALCONS", "BROWNS,STEELERS", "TITANS,TEXANS", "VIKINGS,BEARS",
            "CARDINALS,SEAHAWKS", "CHARGERS,BRONCOS", "PATRIOTS,JETS", "RAVENS,BENGALS",
            "JAGUARS,BUCCANEERS"});
  type_at(1000, "1");
  type_at(2000, "Q");
  EXPECT_EQ(run([&] { MAKE_SELECTIONS(s); }), kReturned);
  const auto screen = this->screen();
  EXPECT_TRUE(screen->matches_file(expected("make_selections_new.screen")));
  EXPECT_EQ(screen->cursor(), std::make_pair(23, 66));
}

// One key sequence and the state it must leave. A complete pick line ends in a newline; one broken
// off without saved picks does not.
struct KeyCase {
  const char* what;
  bool saved;
  const char* keys;
  const char* pick_line;  // what stays in memory
  char has_picks;
};

class SelectionKeys : public MakeSelectionsTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(SelectionKeys, LeaveThePickLine) {
  const KeyCase& c = GetParam();
  c.saved ? saved_picks() : no_saved_picks();
  type(c.keys);
  EXPECT_EQ(run([&] { MAKE_SELECTIONS(s); }), kReturned) << c.what;
  EXPECT_EQ(s.player.pick_line, c.pick_line) << c.what;
  EXPECT_EQ(s.player.has_picks, c.has_picks) << c.what;
}

// Picks overwrite the line in place: 2Q over the saved 5-12T changes only the first game and
// leaves 5-22T, while with nothing saved it leaves 5-2. Enter is ignored while picks are due but
// confirms once the last is in. Test names use the index because the descriptions hold blanks and
// punctuation, which gtest does not accept in names.
INSTANTIATE_TEST_SUITE_P(
    Table, SelectionKeys,
    ::testing::Values(
        KeyCase{"a, 3 and Enter are ignored; t is T", false, "a3\rt21Y", "5-T21\n", 'Y'},
        KeyCase{"Enter confirms", false, "112\r", "5-112\n", 'Y'},
        KeyCase{"Q part-way over saved picks keeps the mixed line", true, "2Q", "5-22T\n", 'Y'},
        KeyCase{"Q part-way without saved picks saves nothing", false, "2Q", "5-2", 'N'},
        KeyCase{"N drops the picks just typed and reloads the saved ones", true, "TTTNQ", "5-12T\n",
                'Y'},
        KeyCase{"N without saved picks leaves none", false, "TTTNQ", "", 'N'},
        KeyCase{"keys other than Y, N and Enter do not answer", false, "2221xY", "5-222\n", 'Y'},
        KeyCase{"confirmed picks replace saved ones", true, "211y", "5-211\n", 'Y'}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// The typed T, T, T must give way to the saved 1, 2, T. Rows 6 and 7 prove the reload; row 8 holds
// a T either way, so its colour is checked too.
TEST_F(MakeSelectionsTest, NoAtTheConfirmationRedrawsTheSavedPicks) {
  saved_picks();
  type("TTT");
  const std::string& asked = type_at(1000, "N");
  const std::string& redrawn = type_at(2000, "Q");
  EXPECT_EQ(run([&] { MAKE_SELECTIONS(s); }), kReturned);
  const auto confirm = screen_of(asked);
  EXPECT_EQ(confirm->row_text(23), std::string(22, ' ') + "IS THE INFORMATION CORRECT? <Y/n>");
  const auto again = screen_of(redrawn);
  EXPECT_EQ(again->cell(6, 66).text, "1");
  EXPECT_EQ(again->cell(7, 66).text, "2");
  EXPECT_EQ(again->cell(8, 66).text, "T");
  EXPECT_EQ(again->cell(8, 66).fg, 10);
}

TEST_F(MakeSelectionsTest, NoWithoutSavedPicksRedrawsBlankBrackets) {
  no_saved_picks();
  type("TTTN");
  const std::string& redrawn = type_at(1000, "Q");
  EXPECT_EQ(run([&] { MAKE_SELECTIONS(s); }), kReturned);
  const auto again = screen_of(redrawn);
  for (int row = 6; row <= 8; ++row) EXPECT_EQ(again->cell(row, 66).text, " ");
  EXPECT_EQ(again->row_text(23).substr(13, 5), "Enter");
}

// A file error in the middle of a call clears the caller's screen, names ERROR.FIL there and on
// the local screen, and ends the call five seconds later.
TEST_F(MakeSelectionsTest, AScheduleThatCannotBeReadIsReportedOnTheCallersScreen) {
  no_saved_picks();
  // Takes away the period 5 schedule that the fixture wrote, so the load fails after the pool
  // itself has been set up.
  std::filesystem::remove(dir() / "5.DAT");
  const std::uint64_t start = now_ms();
  EXPECT_EQ(run([&] { MAKE_SELECTIONS(s); }), 1);
  const std::string line1 = "DOOR FILE ERROR - Read ERROR.FIL to identify problem area";
  const auto screen = this->screen();
  EXPECT_EQ(screen->text(), line1 + "\n" + std::string(23, '\n'));
  EXPECT_EQ(screen->cursor(), std::make_pair(2, 1));
  EXPECT_EQ(sim.machine.row_text(1).substr(0, line1.size()), line1);
  EXPECT_EQ(read("error.fil"),
            "Cannot read PERIOD_STRING file from TEAMLOAD function in GAMEREAD\r\n");
  EXPECT_EQ(now_ms() - start, 5000u);
}

// A period whose schedule has a title and no games: the screen says so, the keys of a pick are
// passed over and Q goes back to the menu. It is no file error.
TEST_F(MakeSelectionsTest, APeriodWithoutGamesShowsItsLineAndQLeaves) {
  no_saved_picks();
  schedule(5, "Week of October 4", {});
  type("12T");
  const std::string& shown = type_at(1000, "Q");
  EXPECT_EQ(run([&] { MAKE_SELECTIONS(s); }), kReturned);
  const auto screen = screen_of(shown);
  EXPECT_TRUE(screen->matches_file(expected("make_selections_no_games.screen")));
  EXPECT_EQ(screen->cursor(), std::make_pair(23, 66));
  EXPECT_EQ(line->sent, shown);  // neither the picks nor Q send anything
  EXPECT_EQ(s.player.pick_line, "");
  EXPECT_EQ(s.player.has_picks, 'N');
  // Both spellings are tried because they are different files where the file system tells case
  // apart.
  EXPECT_FALSE(exists("ERROR.FIL") || exists("error.fil"));
}

// Should a schedule without games reach the keys, no pick is taken and Q still leaves.
TEST_F(MakeSelectionsTest, WithoutGamesOnlyQuitIsTaken) {
  // SELECTION_KEYS is called directly, without the loading and drawing of MAKE_SELECTIONS, so the
  // count set here stands and an empty line->sent proves that no key was echoed.
  s.schedule.game_count = 0;
  type("12TQ");
  EXPECT_EQ(run([&] { EXPECT_EQ(SELECTION_KEYS(s), EntryNext::SHOW_MENU); }), kReturned);
  EXPECT_EQ(s.player.pick_line, "");
  EXPECT_EQ(line->sent, "");
}

TEST_F(MakeSelectionsTest, ASeasonThatHasEndedShowsItsNotice) {
  // Overrides the fixture's U with C, the state that brings up the notice. Picks are saved so that
  // the empty pick line at the end shows they were not loaded.
  pool('C', 5);
  saved_picks();
  EXPECT_EQ(run([&] { MAKE_SELECTIONS(s); }), kReturned);
  const auto screen = this->screen();
  EXPECT_EQ(screen->row_text(12),
            "              The season has ended!  This option is not available.");
  EXPECT_EQ(screen->cell(12, 15).fg, 14);
  EXPECT_EQ(screen->cursor(), std::make_pair(24, 80));
  // No key was typed, so the notice went away by itself after four seconds on the test's clock.
  EXPECT_EQ(now_ms(), 4000u);
  EXPECT_EQ(s.player.pick_line, "");  // the notice loads nothing
}

TEST_F(MakeSelectionsTest, AnEndedCallEndsTheProgram) {
  no_saved_picks();
  // Set before the run, so the screen must stop before its first byte goes out.
  sim.door.state().call_ended = 1;
  EXPECT_EQ(run([&] { MAKE_SELECTIONS(s); }), 1);
  EXPECT_EQ(line->sent, "");
}

}  // namespace
}  // namespace qpool::test
