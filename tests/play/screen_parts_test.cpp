/*
 * Checks the pieces from which the play screens are put together. Some return text, such as the
 * sport word and the game row, and some send a centred line to the door. The rest work on a period
 * line, the period number, a minus sign and one mark per game: start_period_line gives the place
 * of the first mark, write_mark and finish_line fill it, and mark_at reads the marks back.
 */
#include "play/screen_parts.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/sim_door.hpp"

namespace qpool {
namespace {

// A remote monochrome caller, to see what a screen part sends.
class ScreenPartsTest : public ::testing::Test {
 protected:
  ScreenPartsTest() { sim.open_remote(false); }
  std::string sent() { return sim.fossil_->take_sent(); }

  test::SimDoor sim;
};

TEST(SportWord, NamesTheSportOfEachLetter) {
  EXPECT_EQ(sport_word('F'), " FOOTBALL ");
  EXPECT_EQ(sport_word('B'), " BASEBALL ");
  EXPECT_EQ(sport_word('H'), " BASKETBALL ");
  EXPECT_EQ(sport_word('f'), " POOL DOOR ");
  EXPECT_EQ(sport_word('\0'), " POOL DOOR ");
}

// The left margin, 21 for each team, 8 for the "at" part and the right margin add up: 10 + 21 + 8
// + 21 + 4 = 64, and 8 + 21 + 8 + 21 + 1 = 59.
TEST(GameRowText, PadsEachTeamToTwentyOne) {
  EXPECT_EQ(game_row_text("RAMS,BEARS\n", 10, 4), std::string(10, ' ') + "RAMS" +
                                                      std::string(17, ' ') + "   at   " + "BEARS" +
                                                      std::string(16, ' ') + std::string(4, ' '));
  EXPECT_EQ(game_row_text("RAMS,BEARS\n", 10, 4).size(), 64u);
  EXPECT_EQ(game_row_text("RAMS,BEARS\n", 8, 1).size(), 59u);
}

TEST(GameRowText, OnlyTheFirstCommaSeparatesTheTeams) {
  const std::string row = game_row_text("A,B, C\n", 0, 0);
  EXPECT_EQ(row, "A" + std::string(20, ' ') + "   at   " + "B, C" + std::string(17, ' '));
}

TEST(GameRowText, LongNamesGetNoBlanksAndALineWithoutCommaIsAllTeamOne) {
  const std::string long_team(23, 'X');
  EXPECT_EQ(game_row_text(long_team + ",Y", 0, 0), long_team + "   at   Y" + std::string(20, ' '));
  EXPECT_EQ(game_row_text("LONE\n", 0, 0),
            "LONE" + std::string(17, ' ') + "   at   " + std::string(21, ' '));
}

TEST_F(ScreenPartsTest, CentredHeadingDropsTheOddBlank) {
  // Nine characters leave 71 of the 80 columns; half of that, rounded down, is 35.
  send_centred_heading(sim.door, "PERIOD 12");
  EXPECT_EQ(sent(), std::string(35, ' ') + "PERIOD 12\r\n");
}

TEST_F(ScreenPartsTest, TitleLineIsCentredWithoutItsLineEnd) {
  send_title_line(sim.door, std::string(43, 'T') + "\n");
  EXPECT_EQ(sent(), std::string(18, ' ') + std::string(43, 'T') + "\r\n");
  // This length shows that the line end is not counted: 42 characters give 19 blanks, while 43
  // would give 18.
  send_title_line(sim.door, std::string(42, 'T') + "\n");
  EXPECT_EQ(sent(), std::string(19, ' ') + std::string(42, 'T') + "\r\n");
}

// Marks are numbered from 1 after the minus sign, so a period of two digits does not shift them. A
// place past the end and a control byte both read as a blank.
TEST(MarkAt, ReadsTheMarksAfterTheMinusSign) {
  EXPECT_EQ(mark_at("12-1T2\n", 1), '1');
  EXPECT_EQ(mark_at("12-1T2\n", 3), '2');
  EXPECT_EQ(mark_at("12-1T2\n", 4), ' ');  // the line end is no mark
  EXPECT_EQ(mark_at("12-1T2", 9), ' ');
  EXPECT_EQ(mark_at("", 1), ' ');
  EXPECT_EQ(mark_at("121", 1), ' ');  // no minus sign, no marks
  EXPECT_EQ(mark_at("5-1\x1b", 2), ' ');
}

TEST(PeriodLine, IsBuiltOverWhatItHeld) {
  std::string line = "5-12T\n";
  // The place returned is 2, just after "5-", and the marks behind it stay until they are
  // overwritten. finish_line writes its mark and a line end and drops the rest, so "5-1212"
  // finished at place 3 becomes "5-12".
  std::int16_t at = start_period_line(line, 5);
  write_mark(line, at, '2');
  EXPECT_EQ(line, "5-22T\n");
  std::string fresh;
  at = start_period_line(fresh, 12);
  write_mark(fresh, at++, 'T');
  finish_line(fresh, at, '1');
  EXPECT_EQ(fresh, "12-T1\n");
  std::string longer = "5-1212\n";
  finish_line(longer, 3, '2');
  EXPECT_EQ(longer, "5-12\n");
}

}  // namespace
}  // namespace qpool
