#include <gtest/gtest.h>

#include "pool_fixture.hpp"

namespace qpool {
namespace {

using test::exit_code_of;
using test::PoolTest;

TEST_F(PoolTest, TeamloadCountsTheGamesUpToFifteen) {
  struct Case {
    int games, count;
  } cases[] = {{1, 1}, {15, 15}, {16, 15}};
  for (const Case& c : cases) {
    schedule(3, c.games);
    s.config.current_period = 3;
    TEAMLOAD(s);
    EXPECT_EQ(s.schedule.game_count, c.count);
    EXPECT_EQ(s.schedule.PERIOD_STRING, "3.DAT");
    EXPECT_EQ(s.schedule.title(), "WEEK OF PLAY\n");
    EXPECT_EQ(s.schedule.game(1), "T11,T21\n");
    EXPECT_EQ(s.schedule.game(c.count),
              "T1" + std::to_string(c.count) + ",T2" + std::to_string(c.count) + "\n");
  }
}

TEST_F(PoolTest, TeamloadFindsTwoDigitPeriodsInAnyCase) {
  dir.write("12.dat", "TITLE\nA,B\n");
  s.config.current_period = 12;
  TEAMLOAD(s);
  EXPECT_EQ(s.schedule.PERIOD_STRING, "12.DAT");
  EXPECT_EQ(s.schedule.game_count, 1);
}

TEST_F(PoolTest, ABadlyFormedScheduleStillLoads) {
  // Blank lines are no games, a long line is cut to 43 characters, the last line gets its end.
  const std::string long_game = std::string(30, 'A') + "," + std::string(30, 'B');
  dir.write("2.DAT", "TITLE\r\n\r\nA,B\r\n   \r\n" + long_game + "\r\nNOCOMMA");
  s.config.current_period = 2;
  TEAMLOAD(s);
  EXPECT_EQ(s.schedule.game_count, 3);
  EXPECT_EQ(s.schedule.game(1), "A,B\n");
  EXPECT_EQ(s.schedule.game(2), long_game.substr(0, 43) + "\n");
  EXPECT_EQ(s.schedule.game(3), "NOCOMMA\n");
  EXPECT_EQ(s.schedule.game(4), "");
}

TEST_F(PoolTest, AMissingScheduleIsFileError6) {
  s.config.current_period = 8;
  EXPECT_EQ(exit_code_of([&] { TEAMLOAD(s); }), 1);
  EXPECT_EQ(error_code_written(), 6);
}

// A title without games is a schedule like any other: it loads with no game, and the screens say
// so. Blank lines after the title are no games either.
TEST_F(PoolTest, AScheduleWithATitleAndNoGamesLoads) {
  for (const char* text : {"TITLE ONLY\r\n", "TITLE ONLY\r\n\r\n\r\n", "TITLE ONLY"}) {
    dir.write("4.DAT", text);
    s.config.current_period = 4;
    TEAMLOAD(s);
    EXPECT_EQ(s.schedule.game_count, 0) << text;
    EXPECT_EQ(s.schedule.title(), "TITLE ONLY\n") << text;
    EXPECT_EQ(s.schedule.game(1), "") << text;
  }
  EXPECT_FALSE(dir.has("error.fil"));
  EXPECT_FALSE(dir.has("ERROR.FIL"));
}

// A file holding not even a title is no schedule: the sysop is told which file.
TEST_F(PoolTest, AScheduleWithoutATitleIsFileError6) {
  for (const char* text : {"", "\r\n\r\n"}) {
    dir.write("4.DAT", text);
    std::filesystem::remove(dir.path / "error.fil");
    s.config.current_period = 4;
    EXPECT_EQ(exit_code_of([&] { TEAMLOAD(s); }), 1);
    EXPECT_EQ(error_code_written(), 6);
  }
}

}  // namespace
}  // namespace qpool
