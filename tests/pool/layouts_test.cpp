#include <gtest/gtest.h>

#include "pool_fixture.hpp"

namespace qpool {
namespace {

using test::PoolTest;

TEST(SportWord, NamesTheSportOfEachLetter) {
  EXPECT_EQ(sport_word('F'), " FOOTBALL ");
  EXPECT_EQ(sport_word('B'), " BASEBALL ");
  EXPECT_EQ(sport_word('H'), " BASKETBALL ");
  EXPECT_EQ(sport_word('f'), " POOL DOOR ");
  EXPECT_EQ(sport_word('\0'), " POOL DOOR ");
}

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

TEST(NamesEqual, ComparesWholeNamesWithoutCaseOrTrailingBlanks) {
  struct Case {
    const char *a, *b;
    bool equal;
  } cases[] = {
      {"SMITH JO\n", "smith jo", true},   {"SMITH JO   \n", "SMITH JO", true},
      {"SMITH JO", "SMITH JO  ", true},   {"SMITH JO\n", "SMITH", false},
      {"SMITH\n", "SMITH JO", false},     {"SMITH JOE\n", "SMITH JO", false},
      {" SMITH JO\n", "SMITH JO", false}, {"\n", "", true},
  };
  for (const Case& c : cases) EXPECT_EQ(names_equal(c.a, c.b), c.equal) << c.a << "|" << c.b;
}

TEST(PeriodOfLine, IsTheNumberBeforeTheFirstMinus) {
  struct Case {
    const char* line;
    int period;
  } cases[] = {{"12-112T\n", 12}, {"7-1\n", 7},   {"-11\n", 0}, {"x-11\n", 0},
               {"3-1-2\n", 3},    {"112T\n", -1}, {"", -1},     {"99999999999-1", 99999}};
  for (const Case& c : cases) EXPECT_EQ(period_of_line(c.line), c.period) << c.line;
}

TEST(IsLineOfPeriod, TakesNoLineOfMoreThanFifteenMarks) {
  EXPECT_TRUE(is_line_of_period("12-111111111111111\n", 12));
  EXPECT_TRUE(is_line_of_period("100-111111111111111", 100));
  EXPECT_FALSE(is_line_of_period("12-1111111111111111\n", 12));
  EXPECT_FALSE(is_line_of_period("12-1\n", 1));
  EXPECT_FALSE(is_line_of_period("12\n", 12));
}

TEST(PickPercentage, IsTheExactIntegerPart) {
  struct Case {
    int correct, games, percent;
  } cases[] = {{7, 10, 70},   {9, 10, 90}, {1, 3, 33}, {2, 3, 66}, {13, 15, 86},
               {10, 10, 100}, {9, 12, 75}, {0, 5, 0},  {3, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(pick_percentage(c.correct, c.games), c.percent) << c.correct << "/" << c.games;
  }
}

TEST(ParseTopPickRecord, SplitsAtTheLastThreeCommas) {
  const auto record = parse_top_pick_record("SMITH, JO,4,9,75\n");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->name, "SMITH, JO");
  EXPECT_EQ(record->period, "4");
  EXPECT_EQ(record->correct, "9");
  EXPECT_EQ(record->percent, "75");
  EXPECT_FALSE(parse_top_pick_record("SMITH,4,9\n"));
  EXPECT_FALSE(parse_top_pick_record("SMITH,4,,75\n"));
  EXPECT_FALSE(parse_top_pick_record("\n"));
}

TEST_F(PoolTest, CentredHeadingDropsTheOddBlank) {
  send_centred_heading(sim.door, "PERIOD 12");
  EXPECT_EQ(sent(), std::string(35, ' ') + "PERIOD 12\r\n");
}

TEST_F(PoolTest, TitleLineIsCentredWithoutItsLineEnd) {
  send_title_line(sim.door, std::string(43, 'T') + "\n");
  EXPECT_EQ(sent(), std::string(18, ' ') + std::string(43, 'T') + "\r\n");
  send_title_line(sim.door, std::string(42, 'T') + "\n");
  EXPECT_EQ(sent(), std::string(19, ' ') + std::string(42, 'T') + "\r\n");
}

}  // namespace
}  // namespace qpool
