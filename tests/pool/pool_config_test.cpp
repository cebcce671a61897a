/*
 * Drives READ_POOL_CFG and SAVE_CONFIG over real files in the fixture's temporary directory. A
 * test writes POOL.CFG, runs a routine on the session `s`, then checks `s.config`, the file's
 * bytes or the code the program ended with. Lines stand in memory with a bare LF and on disk with
 * CR LF, so the expected texts differ between the two. SAVE_CONFIG ends the program even when it
 * succeeds, so its calls go through exit_code_of and expect 0.
 */
#include <gtest/gtest.h>

#include "pool_fixture.hpp"

namespace qpool {
namespace {

using test::exit_code_of;
using test::PoolTest;

TEST_F(PoolTest, ReadsTheFourLinesWithTheirLineEnds) {
  dir.write("POOL.CFG", "U\r\n12\r\nJO SYSOP\r\nB\r\n");
  EXPECT_FALSE(READ_POOL_CFG(s));
  EXPECT_EQ(s.config.status_line, "U\n");
  EXPECT_EQ(s.config.period_text, "12\n");
  EXPECT_EQ(s.config.updater_line, "JO SYSOP\n");
  EXPECT_EQ(s.config.sport_line, "B\n");
  EXPECT_EQ(s.config.current_period, 12);
  EXPECT_FALSE(s.config.season_over);
}

TEST_F(PoolTest, TheUpdaterIsSentToTheUpdateOnlyUnderStatusW) {
  // The name must match whole, letter case and trailing blanks aside: "JO" and "JO SYSOPS" both
  // fail against "JO SYSOP". The status has no such leeway, as a small w is refused.
  struct Case {
    const char *status, *updater, *caller;
    bool to_update;
  } cases[] = {
      {"W", "JO SYSOP", "JO SYSOP", true},    {"W", "JO SYSOP", "jo sysop", true},
      {"W", "JO SYSOP   ", "JO SYSOP", true}, {"W", "JO SYSOP", "JO", false},
      {"W", "JO SYSOP", "JO SYSOPS", false},  {"w", "JO SYSOP", "JO SYSOP", false},
      {"U", "JO SYSOP", "JO SYSOP", false},
  };
  for (const Case& c : cases) {
    pool_cfg(c.status, 3, c.updater);
    caller(c.caller);
    EXPECT_EQ(READ_POOL_CFG(s), c.to_update) << c.status << "|" << c.updater << "|" << c.caller;
  }
}

// The updater is known by his name as the BBS wrote it, control bytes and all, although the door
// shows and stores the caller with blanks in their place.
TEST_F(PoolTest, TheUpdatersComparisonKeepsTheBbssBytes) {
  // The fixture's caller() blanks the control bytes of the shown name, so comparing that one would
  // turn the third case true and the first false. The \x07 escape ends at the S only because S is
  // no hex digit; a letter from A to F there would be read into the byte.
  struct Case {
    const char *updater, *caller;
    bool to_update;
  } cases[] = {
      {"JO\x07SYSOP", "JO\x07SYSOP", true},
      {"JO\x07SYSOP", "jo\x07sysop", true},
      {"JO SYSOP", "JO\x07SYSOP", false},
      {"JO\x07SYSOP", "JO SYSOP", false},
  };
  for (const Case& c : cases) {
    pool_cfg("W", 3, c.updater);
    caller(c.caller);
    EXPECT_EQ(READ_POOL_CFG(s), c.to_update) << c.updater << "|" << c.caller;
  }
}

TEST_F(PoolTest, StatusCMeansTheSeasonIsOver) {
  pool_cfg("C", 9);
  READ_POOL_CFG(s);
  EXPECT_TRUE(s.config.season_over);
}

TEST_F(PoolTest, AMissingPoolCfgAbortsWithItsMessage) {
  EXPECT_EQ(exit_code_of([&] { READ_POOL_CFG(s); }), 1);
  EXPECT_EQ(sent(), "\x1b[2JCannot find POOL.CFG - Program Aborting");
  // A missing POOL.CFG is told to the caller alone; error.fil is kept for files that are there but
  // fail.
  EXPECT_FALSE(dir.has("error.fil"));
}

TEST_F(PoolTest, AnUnreadablePoolCfgIsFileError4) {
  // Found by its name, but no file to read behind it.
  std::filesystem::create_symlink(dir.path / "nowhere", dir.path / "pool.cfg");
  EXPECT_EQ(exit_code_of([&] { READ_POOL_CFG(s); }), 1);
  EXPECT_EQ(error_code_written(), 4);
}

TEST_F(PoolTest, MissingLinesAreEmptyAndALastLineWithoutEndStaysSo) {
  dir.write("pool.cfg", "U\r\n4\r\nJO SYSOP\r\nH");
  READ_POOL_CFG(s);
  EXPECT_EQ(s.config.sport_line, "H");
  // The same session reads again, so the 4 of the first read must give way to 0 and not linger.
  dir.write("pool.cfg", "U\r\n");
  READ_POOL_CFG(s);
  EXPECT_EQ(s.config.period_text, "");
  EXPECT_EQ(s.config.current_period, 0);
}

TEST_F(PoolTest, SaveConfigOpensTheNextPeriodOrEndsTheSeason) {
  struct Case {
    bool schedule_exists;
    const char* written;
  } cases[] = {{true, "U\r\n5\r\nJO SYSOP\r\nH"}, {false, "C\r\n5\r\nJO SYSOP\r\nH"}};
  for (const Case& c : cases) {
    dir.write("POOL.CFG", "W\r\n4\r\nJO SYSOP\r\nH");
    // The first case leaves its 5.DAT behind, which would keep the second case from ending the
    // season.
    std::filesystem::remove(dir.path / "5.DAT");
    if (c.schedule_exists) schedule(5, 2);
    READ_POOL_CFG(s);
    // Stands in for what the results update leaves in the session: period 4 done, 5 next. Whether
    // 5.DAT exists then decides if the U is written or replaced by C.
    s.config.status_line = "U\n";
    s.config.current_period = 5;
    s.config.period_text = "5\n";
    EXPECT_EQ(exit_code_of([&] { SAVE_CONFIG(s); }), 0);
    EXPECT_EQ(dir.read("POOL.CFG"), c.written);
    EXPECT_FALSE(dir.has("pool.cfg"));  // the sysop's spelling is kept
    EXPECT_FALSE(dir.has("pool.tmp"));
  }
}

TEST_F(PoolTest, SaveConfigFindsTheScheduleInAnyCase) {
  dir.write("6.dat", "T\r\nA,B\r\n");
  // Nothing is read first, so all six fields are given by hand, in the order status, period,
  // updater, sport, period number, season over.
  s.config = {"U\n", "6\n", "X\n", "F\n", 6, false};
  EXPECT_EQ(exit_code_of([&] { SAVE_CONFIG(s); }), 0);
  EXPECT_EQ(dir.read("pool.cfg"), "U\r\n6\r\nX\r\nF\r\n");
}

TEST_F(PoolTest, APeriodPast99EndsTheSeason) {
  // 100.DAT exists, so the C below comes from the number alone and not from a missing schedule.
  schedule(100, 1);
  s.config = {"U\n", "100\n", "X\n", "F\n", 100, false};
  EXPECT_EQ(exit_code_of([&] { SAVE_CONFIG(s); }), 0);
  EXPECT_EQ(dir.read("pool.cfg"), "C\r\n100\r\nX\r\nF\r\n");
}

TEST_F(PoolTest, LongLinesGoBackWhole) {
  const std::string updater(60, 'N');
  // The period line goes back as "7x", not as the 7 read from it, so the text is kept beside the
  // number.
  dir.write("POOL.CFG", "U extra\r\n7x\r\n" + updater + "\r\nF\r\n");
  schedule(7, 1);
  READ_POOL_CFG(s);
  EXPECT_EQ(s.config.current_period, 7);
  EXPECT_EQ(exit_code_of([&] { SAVE_CONFIG(s); }), 0);
  EXPECT_EQ(dir.read("POOL.CFG"), "U extra\r\n7x\r\n" + updater + "\r\nF\r\n");
}

TEST_F(PoolTest, AnEndedCallEndsEveryRoutineWithCode1) {
  pool_cfg("U", 1);
  // Set before any routine runs: each must end on this flag before it touches a file, as the
  // checks after the loop confirm.
  sim.door.state().call_ended = 1;
  const std::function<void()> routines[] = {
      [&] { READ_POOL_CFG(s); }, [&] { SAVE_CONFIG(s); }, [&] { TEAMLOAD(s); },
      [&] { IS_PLAYER_NEW(s); }, [&] { GET_PICK(s); },    [&] { SAVEPICKS(s); },
      [&] { GET_WIN(s); },       [&] { BEST_SCORE(s); },  [&] { BUILD_STRING(s); },
      [&] { SAVE_BEST(s); },     [&] { SAVE_WINDATA(s); }};
  for (const auto& routine : routines) EXPECT_EQ(exit_code_of(routine), 1);
  EXPECT_EQ(dir.read("POOL.CFG"), "U\r\n1\r\nJO SYSOP\r\nF\r\n");
  EXPECT_FALSE(dir.has("0.usr"));
  EXPECT_FALSE(dir.has("win.fil"));
}

}  // namespace
}  // namespace qpool
