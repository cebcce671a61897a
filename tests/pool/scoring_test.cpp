#include "pool/data/scoring.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <utility>
#include <vector>

#include "disk/file_ops.hpp"
#include "pool/data/player_file.hpp"
#include "pool/data/scoring_scan.hpp"
#include "pool/data/scoring_ties.hpp"
#include "support/temp_dir.hpp"

namespace qpool {
namespace {

// Marks are compared place by place after the minus sign. For 5-12T against 5-1UT the first and
// third agree, which gives 2; of the twelve marks in the first row the last three differ, which
// gives 9.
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

// Two calls in a fixed order: the best is raised first, then the count is held against the raised
// best. After 3, a count of 4 makes the best 4 and earns a record, and another 3 would tie and
// earn one too. A count of 0 equals a best of 0 but earns nothing.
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

// The fraction is dropped, not rounded: 2 of 3 is 66 and 13 of 15 is 86. Zero games give 0 instead
// of a division by zero.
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
      // an older player file's name may hold control bytes: none reaches the record
      {"\x1b[2JEVE\x7f", 1, 1, 2, " [2JEVE ,1,1,50\n"},
      {"\xff\x80RIK", 1, 0, 2, "\xff\x80RIK,1,0,0\n"},  // CP437 letters stay
  };
  for (const Case& c : cases) {
    EXPECT_EQ(top_pick_record(c.name, c.period, c.correct, c.games), c.record);
  }
}

TEST(WinRecord, IsTheResultLineWithOneLineEnd) {
  EXPECT_EQ(win_record("7-1UT2\n"), "7-1UT2\n");
  EXPECT_EQ(win_record("7-1UT2"), "7-1UT2\n");
}

// Period 99 is still played if it has a schedule, while 100 ends the season even with one.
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
  // The two rewritten lines end in a bare \n although they came with \r\n. The other lines keep
  // their bytes, even the missing line end of the sport line.
  EXPECT_EQ(config.status_line, "U\n");
  EXPECT_EQ(config.period_text, "8\n");
  EXPECT_EQ(config.current_period, 8);
  EXPECT_EQ(config.updater_line, "JO SYSOP\r\n");
  EXPECT_EQ(config.sport_line, "F");
}

// One more than 32767 would be -32768 in 16 bits. The number stays where it is instead, and being
// past 99 it still ends the season.
TEST(OpenNextPeriod, TheLargestPeriodNumberNeverWrapsToANegativeOne) {
  PoolConfig config{"W\r\n", "32767\r\n", "JO SYSOP\r\n", "F", 32767, false};
  open_next_period(config);
  EXPECT_EQ(config.current_period, 32767);
  EXPECT_EQ(config.period_text, "32767\n");
  EXPECT_TRUE(season_ends_at(config.current_period, true));
}

}  // namespace
}  // namespace qpool

namespace qpool {
namespace {

std::vector<std::string> names_of(const TiedPickers& ties) {
  std::vector<std::string> names;
  EXPECT_TRUE(ties.for_each([&](std::string_view name) { names.emplace_back(name); }));
  return names;
}

TEST(TiedPickers, KeepTheNamesAtTheBestInOrderWhereverTheyAreHeld) {
  const std::string long_name(100'000, 'x');  // longer than a piece of the spill's read-back
  const std::string odd_name("A\0\xff\r", 4);
  struct Case {
    const char* what;
    std::size_t most_names;
    std::vector<std::pair<int, std::string>> players;
    int best;
    std::vector<std::string> names;
    bool spilled;
  } cases[] = {
      {"nobody above 0", 2, {{0, "A"}, {0, "B"}}, 0, {}, false},
      {"ties held in memory", 8, {{2, "A"}, {1, "B"}, {2, "C"}, {0, "D"}}, 2, {"A", "C"}, false},
      {"ties past the bound",
       2,
       {{1, "A"}, {1, "B"}, {1, "C"}, {1, "D"}, {1, "E"}},
       1,
       {"A", "B", "C", "D", "E"},
       true},
      {"a best that rises after a spill",
       3,
       {{1, "A"}, {1, "B"}, {1, "C"}, {2, "D"}, {1, "E"}, {2, "F"}},
       2,
       {"D", "F"},
       false},
      {"a spill again after the rise",
       2,
       {{1, "A"}, {1, "B"}, {1, "C"}, {3, "D"}, {3, "E"}, {3, "F"}, {2, "G"}},
       3,
       {"D", "E", "F"},
       true},
      {"names of any bytes and length",
       1,
       {{1, ""}, {1, long_name}, {1, odd_name}, {1, "Z"}},
       1,
       {"", long_name, odd_name, "Z"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const test::TempDir dir;
    TiedPickers ties(dir.path, c.most_names, 1 << 20);
    for (const auto& [correct, name] : c.players) EXPECT_TRUE(ties.note(correct, name));
    EXPECT_EQ(ties.best(), c.best);
    EXPECT_EQ(ties.count(), c.names.size());
    EXPECT_EQ(ties.spilled(), c.spilled);
    EXPECT_EQ(names_of(ties), c.names);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path));  // the spill file has no name
  }
}

TEST(TiedPickers, SpillOnceTheirBytesPassTheBound) {
  const test::TempDir dir;
  TiedPickers ties(dir.path, 1000, 64);
  const std::string name(40, 'N');
  EXPECT_TRUE(ties.note(5, name));
  EXPECT_FALSE(ties.spilled());
  EXPECT_TRUE(ties.note(5, name));
  EXPECT_TRUE(ties.spilled());
  EXPECT_EQ(names_of(ties), (std::vector<std::string>{name, name}));
}

TEST(TiedPickers, ASpillThatCannotBeMadeOrWrittenIsReportedAndLeavesNothing) {
  for (const disk::FileOp op : {disk::FileOp::OPEN, disk::FileOp::WRITE}) {
    SCOPED_TRACE(static_cast<int>(op));
    const test::TempDir dir;
    TiedPickers ties(dir.path, 2, 1 << 20);
    EXPECT_TRUE(ties.note(1, "A"));
    disk::set_file_fault_for_test([op](disk::FileOp at) { return at == op ? ENOSPC : 0; });
    const bool noted = ties.note(1, "B");
    disk::set_file_fault_for_test(nullptr);
    EXPECT_FALSE(noted);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path));
  }
  TiedPickers nowhere("/nonexistent/qpool-folder", 1, 1 << 20);
  EXPECT_FALSE(nowhere.note(1, "A"));
}

// A player file's name and first pick line of period 2, as the scoring pass takes them from the
// bytes, and as the player file reader reads them.
TEST(PeriodPicks, AreTheLinesThePlayerFileReaderReads) {
  struct Case {
    std::string bytes;
    std::string name;
    std::optional<std::string> pick_line;
  } cases[] = {
      {"ANN\r\n1-12\r\n2-21\r\n", "ANN", "2-21"},
      {"ANN\r\n2-11\r\n2-22\r\n", "ANN", "2-11"},    // the first line of the period
      {"ANN\r\n\r\n2-11\r\n", "ANN", std::nullopt},  // a blank line ends the list
      {"ANN\r\n\x1a"
       "2-11\r\n",
       "ANN", std::nullopt},                                     // so does the end of the text
      {"ANN\r\n2-1111111111111111\r\n2-12\r\n", "ANN", "2-12"},  // 16 marks: not a pick line
      {"ANN  \n2-12", "ANN  ", "2-12"},                          // bare LF, no last line end
      {"BOB\r", "BOB\r", std::nullopt},
      {"", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    const PeriodPicks picks = period_picks(c.bytes, 2);
    EXPECT_EQ(picks.name, c.name);
    EXPECT_EQ(picks.pick_line, c.pick_line);
    PlayerFile file("0.usr", disk::TextFile::of_bytes(c.bytes));
    EXPECT_EQ(std::string(pool_io::without_line_end(file.name_line())), c.name);
    const std::string* line = file.pick_line(2);
    EXPECT_EQ(line != nullptr, c.pick_line.has_value());
    if (line != nullptr) {
      EXPECT_EQ(pool_io::without_line_end(*line), *c.pick_line);
    }
  }
}

}  // namespace
}  // namespace qpool
