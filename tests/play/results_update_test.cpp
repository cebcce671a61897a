/*
 * Plays the sysop's entry of a period's results from the keys to the files it leaves. One key per
 * game builds result_line, and the question after the last game decides: Y or Enter writes
 * win.fil, scores the player files into top_pick.fil and moves POOL.CFG to the next period, while
 * N starts the entry again. Q leaves through the farewell with the files as they were.
 * UPDATE_RESULTS ends the program with code 0 on these paths, so the tests look at the files, the
 * bytes sent and the session afterwards.
 */
#include "play/results_update.hpp"

#include "play/play_fixture.hpp"

namespace qpool::test {
namespace {

class ResultsUpdateTest : public PlayTest {
 protected:
  // The picks are chosen so that the results tell the players apart. Against 1UT2, JO SMITH's 12T2
  // has three of four right, 75 percent, and AL JONES's 1122 has two, so JO SMITH alone is listed.
  // Against 2222 both have two right and both are listed at 50 percent.
  ResultsUpdateTest() {
    pool('W', 7);
    schedule(7, "Week of November 15",
             {"RAMS,BEARS", "COLTS,JETS", "EAGLES,GIANTS", "LIONS,PACKERS"});
    schedule(8, "Week of November 22", {"RAMS,COLTS"});
    player(0, "JO SMITH", {"7-12T2"});
    player(1, "AL JONES", {"7-1122"});
    s.game_title = "THE QUORVANDALE POOL\n";
    s.bbs_name = "THE TEST BBS\n";
  }
  std::string pool_cfg_before() const { return "W\r\n7\r\nPAT UPDATER\r\nF\r\n"; }
};

TEST_F(ResultsUpdateTest, EchoesEachResultAndReturnsToThePrompt) {
  // type_at keeps the bytes before it types, so each copy shows the effect of the key before it:
  // drawn is the empty form, one follows the 1, and asked follows the fourth result.
  const std::string& drawn = type_at(1000, "1");
  const std::string& one = type_at(2000, "u");
  const std::string& two = type_at(3000, "t");
  const std::string& three = type_at(4000, "2");
  const std::string& asked = type_at(5000, "Y");
  EXPECT_EQ(run([&] { UPDATE_RESULTS(s); }), 0);
  const auto screen = screen_of(drawn);
  EXPECT_TRUE(screen->matches_file(expected("results_update.screen")));
  EXPECT_EQ(screen->cursor(), std::make_pair(23, 73));
  for (const std::string* sent : {&one, &two, &three})
    EXPECT_EQ(screen_of(*sent)->cursor(), std::make_pair(23, 73));
  const auto confirm = screen_of(asked);
  const char* echoes[] = {"1", "U", "T", "2"};
  // Game k has its result on row 6 + k at column 66, between the brackets. The u and t typed in
  // lower case are echoed as capitals.
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(confirm->cell(6 + k, 66).text, echoes[k]);
    EXPECT_EQ(confirm->cell(6 + k, 66).fg, 14);
  }
  EXPECT_EQ(confirm->row_text(23), std::string(22, ' ') + "IS THE INFORMATION CORRECT? <Y/n>");
  EXPECT_EQ(s.result_line, "7-1UT2\n");
}

TEST_F(ResultsUpdateTest, AConfirmedUpdateScoresAndOpensTheNextPeriod) {
  type("1UT2Y");
  EXPECT_EQ(run([&] { UPDATE_RESULTS(s); }), 0);
  EXPECT_EQ(read("win.fil"), "7-1UT2\r\n");
  EXPECT_EQ(read("top_pick.fil"), "JO SMITH,7,3,75\r\n");
  EXPECT_EQ(read("POOL.CFG"), "U\r\n8\r\nPAT UPDATER\r\nF\r\n");
}

TEST_F(ResultsUpdateTest, TheLastScheduledPeriodEndsTheSeason) {
  // Without 8.DAT there is no next period to open. The period still moves on to 8, and the status
  // C marks the end of the season.
  std::filesystem::remove(dir() / "8.DAT");
  type("2222\r");
  EXPECT_EQ(run([&] { UPDATE_RESULTS(s); }), 0);
  EXPECT_EQ(read("POOL.CFG"), "C\r\n8\r\nPAT UPDATER\r\nF\r\n");
  EXPECT_EQ(read("win.fil"), "7-2222\r\n");
  EXPECT_EQ(read("top_pick.fil"), "JO SMITH,7,2,50\r\nAL JONES,7,2,50\r\n");
}

TEST_F(ResultsUpdateTest, LowerCaseKeysCountAndOthersAreIgnored) {
  // The 3, the Enter and the x are passed over, which leaves U, T, 1 and 2 for the four games.
  // Enter answers the question after the last game but is no result.
  type("3u\rtx12Y");
  EXPECT_EQ(run([&] { UPDATE_RESULTS(s); }), 0);
  EXPECT_EQ(read("win.fil"), "7-UT12\r\n");
}

TEST_F(ResultsUpdateTest, NoRedrawsEmptyBracketsAndWritesNothing) {
  type("1UT2N");
  const std::string& redrawn = type_at(1000, "Q");
  EXPECT_EQ(run([&] { UPDATE_RESULTS(s); }), 0);
  const auto again = screen_of(redrawn);
  // substr counts from 0, so 64 is column 65, where the opening bracket stands. The blank at
  // column 66 shows that the first entry is gone.
  for (int row = 6; row <= 9; ++row) EXPECT_EQ(again->row_text(row).substr(64), "[ ]");
  EXPECT_EQ(again->cursor(), std::make_pair(23, 73));
  EXPECT_EQ(read("POOL.CFG"), pool_cfg_before());
  EXPECT_FALSE(exists("win.fil"));
  EXPECT_FALSE(exists("top_pick.fil"));
}

TEST_F(ResultsUpdateTest, QuitPartWayShowsTheFarewellAndKeepsTheStatus) {
  type("12Q");
  EXPECT_EQ(run([&] { UPDATE_RESULTS(s); }), 0);
  EXPECT_NE(line->sent.find("Thanks for playing"), std::string::npos);
  EXPECT_EQ(read("POOL.CFG"), pool_cfg_before());
  EXPECT_FALSE(exists("win.fil"));
}

TEST_F(ResultsUpdateTest, APeriodNobodyPickedAddsOnlyTheResultLine) {
  std::filesystem::remove(dir() / "0.usr");
  std::filesystem::remove(dir() / "1.usr");
  type("1111Y");
  EXPECT_EQ(run([&] { UPDATE_RESULTS(s); }), 0);
  EXPECT_EQ(read("win.fil"), "7-1111\r\n");
  EXPECT_FALSE(exists("top_pick.fil"));
  EXPECT_EQ(read("POOL.CFG"), "U\r\n8\r\nPAT UPDATER\r\nF\r\n");
}

// POOL.CFG holds two digits of period: after period 99 the season is over, even should a
// 100.DAT exist.
TEST_F(ResultsUpdateTest, PeriodNinetyNineEndsTheSeason) {
  pool('W', 99);
  schedule(99, "The last week", {"RAMS,BEARS"});
  schedule(100, "Beyond the last", {"RAMS,BEARS"});
  type("1Y");
  EXPECT_EQ(run([&] { UPDATE_RESULTS(s); }), 0);
  // The period is still counted up to 100, though 100.DAT is there; only the status tells that the
  // season is over.
  EXPECT_EQ(read("POOL.CFG"), "C\r\n100\r\nPAT UPDATER\r\nF\r\n");
  EXPECT_EQ(read("win.fil"), "99-1\r\n");
}

// A period whose schedule has a title and no games: the screen says so, the keys of a result are
// passed over and Q leaves through the farewell. Nothing is written, no file error either, and
// the status stays W.
TEST_F(ResultsUpdateTest, APeriodWithoutGamesShowsItsLineAndQLeaves) {
  schedule(7, "Week of November 15", {});
  type("12TU");
  const std::string& shown = type_at(1000, "Q");
  EXPECT_EQ(run([&] { UPDATE_RESULTS(s); }), 0);
  const auto screen = screen_of(shown);
  EXPECT_TRUE(screen->matches_file(expected("results_update_no_games.screen")));
  EXPECT_EQ(screen->cursor(), std::make_pair(23, 73));
  // The search starts where the kept copy ends, so the farewell must have been sent after the Q
  // and not by the keys passed over before it.
  EXPECT_NE(line->sent.find("Thanks for playing", shown.size()), std::string::npos);
  EXPECT_EQ(s.result_line, "");
  EXPECT_EQ(read("POOL.CFG"), pool_cfg_before());
  EXPECT_FALSE(exists("win.fil"));
  EXPECT_FALSE(exists("top_pick.fil"));
  EXPECT_FALSE(exists("ERROR.FIL") || exists("error.fil"));
}

// Should a schedule without games reach the keys, no result is taken and Q still leaves.
TEST_F(ResultsUpdateTest, WithoutGamesOnlyQuitIsTaken) {
  // RESULT_KEYS is called directly, without the screen that loads the schedule, so the game count
  // is set by hand.
  s.schedule.game_count = 0;
  type("12TUQ");
  EXPECT_EQ(run([&] { RESULT_KEYS(s); }), 0);
  EXPECT_EQ(s.result_line, "");
  EXPECT_EQ(read("POOL.CFG"), pool_cfg_before());
  EXPECT_NE(line->sent.find("Thanks for playing"), std::string::npos);
}

}  // namespace
}  // namespace qpool::test
