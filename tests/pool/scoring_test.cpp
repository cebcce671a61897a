#include "pool/data/scoring.hpp"

#include <gtest/gtest.h>

namespace qpool {
namespace {

TEST(CountCorrect, ComparesEachMarkWithTheResultAtItsPlace) {
  struct Case {
    const char *picks, *results;
    int correct;
  } cases[] = {
      {"3-111111111111\n", "3-111111111222\n", 9},
      {"5-12T\n", "5-1UT\n", 2},    // a game without a result scores nobody
      {"5-UUU\n", "5-UUU\n", 0},    // not even a U picked for it
      {"12-12\n", "12-12\n", 2},    // the places follow the period's digits
      {"4-1122\n", "4-11\n", 2},    // marks past the results' end score nothing
      {"4-11", "4-11\n", 2},        // a last line without its line end
      {"4-1\n1\n", "4-1\n1\n", 1},  // counting stops at the pick line's end
      {"411\n", "411\n", 0},        // no minus sign: no marks
      {"4-11\n", "", 0},            // no results for the period
  };
  for (const Case& c : cases) {
    EXPECT_EQ(count_correct(c.picks, c.results), c.correct) << c.picks << " / " << c.results;
  }
}

TEST(BestScore, EveryPlayerTiedAtAPositiveBestEarnsARecord) {
  struct Case {
    int best_before, correct, best_after;
    bool earns;  // with best_after the period's best
  } cases[] = {
      {0, 0, 0, false}, {0, 3, 3, true}, {3, 2, 3, false},
      {3, 3, 3, true},  {3, 4, 4, true}, {9, 0, 9, false},
  };
  for (const Case& c : cases) {
    const int best = best_count_after(c.best_before, c.correct);
    EXPECT_EQ(best, c.best_after) << c.best_before << " then " << c.correct;
    EXPECT_EQ(earns_record(c.correct, best), c.earns) << c.best_before << " then " << c.correct;
  }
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

TEST(TopPickRecord, IsNamePeriodCountAndPercentWithALineEnd) {
  struct Case {
    const char* name;
    int period, correct, games;
    const char* record;
  } cases[] = {
      {"ANN", 3, 9, 12, "ANN,3,9,75\n"},
      {"SMITH, JO", 12, 2, 3, "SMITH, JO,12,2,66\n"},  // a comma in the name is kept
      {"BOB", 99, 15, 15, "BOB,99,15,100\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(top_pick_record(c.name, c.period, c.correct, c.games), c.record);
  }
}

TEST(WinRecord, IsTheResultLineWithOneLineEnd) {
  EXPECT_EQ(win_record("7-1UT2\n"), "7-1UT2\n");
  EXPECT_EQ(win_record("7-1UT2"), "7-1UT2\n");
}

TEST(SeasonEnd, ComesWithAPeriodWithoutScheduleOrPastNinetyNine) {
  struct Case {
    int period;
    bool has_schedule, ends;
  } cases[] = {{2, true, false},  {2, false, true},  {99, true, false},
               {99, false, true}, {100, true, true}, {0, true, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(season_ends_at(c.period, c.has_schedule), c.ends)
        << c.period << (c.has_schedule ? " with" : " without") << " schedule";
  }
}

TEST(OpenNextPeriod, OpensThePoolAtThePeriodAfterAndKeepsTheOtherLines) {
  PoolConfig config{"W\r\n", "7\r\n", "JO SYSOP\r\n", "F", 7, false};
  open_next_period(config);
  EXPECT_EQ(config.status_line, "U\n");
  EXPECT_EQ(config.period_text, "8\n");
  EXPECT_EQ(config.current_period, 8);
  EXPECT_EQ(config.updater_line, "JO SYSOP\r\n");
  EXPECT_EQ(config.sport_line, "F");
}

TEST(OpenNextPeriod, TheLargestPeriodNumberNeverWrapsToANegativeOne) {
  PoolConfig config{"W\r\n", "32767\r\n", "JO SYSOP\r\n", "F", 32767, false};
  open_next_period(config);
  EXPECT_EQ(config.current_period, 32767);
  EXPECT_EQ(config.period_text, "32767\n");
  EXPECT_TRUE(season_ends_at(config.current_period, true));
}

}  // namespace
}  // namespace qpool
