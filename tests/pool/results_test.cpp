#include <gtest/gtest.h>

#include <cerrno>

#include "disk/whole_file.hpp"
#include "pool_fixture.hpp"

namespace qpool {
namespace {

using test::exit_code_of;
using test::PoolTest;

class Results : public PoolTest {
 protected:
  void player(int n, const std::string& text) { dir.write(std::to_string(n) + ".usr", text); }
  // A period scored as the results update scores it; the code the program ended with.
  int update(int period, int games, const std::string& result_line) {
    schedule(period, games);
    schedule(period + 1, 1);
    pool_cfg("W", period);
    READ_POOL_CFG(s);
    TEAMLOAD(s);
    s.result_line = result_line;
    return exit_code_of([&] {
      BEST_SCORE(s);
      s.config.status_line = "U\n";
      s.config.current_period = static_cast<std::int16_t>(period + 1);
      s.config.period_text = std::to_string(period + 1) + "\n";
      SAVE_CONFIG(s);
    });
  }
};

TEST_F(Results, TheBestPickersOfThePeriodGetRecordsInFileOrder) {
  player(0, "ANN\r\n3-111111111111\r\n");          // 9 of 12
  player(1, "BOB\r\n2-11\r\n3-111111122111\r\n");  // 7 of 12
  player(2, "CY\r\n3-222111111222\r\n");           // 9 of 12
  EXPECT_EQ(update(3, 12, "3-111111111222\n"), 0);
  EXPECT_EQ(s.best_correct, 9);
  EXPECT_EQ(dir.read("top_pick.fil"), "ANN,3,9,75\r\nCY,3,9,75\r\n");
  EXPECT_EQ(dir.read("win.fil"), "3-111111111222\r\n");
  EXPECT_EQ(dir.read("POOL.CFG"), "U\r\n4\r\nJO SYSOP\r\nF\r\n");
}

TEST_F(Results, AGameWithoutResultCountsButScoresNobody) {
  player(0, "ANN\r\n5-12T\r\n");
  player(1, "BOB\r\n5-UUU\r\n");  // a U among the picks matches nothing either
  EXPECT_EQ(update(5, 3, "5-1UT\n"), 0);
  EXPECT_EQ(dir.read("top_pick.fil"), "ANN,5,2,66\r\n");
}

TEST_F(Results, OnlyTheFirstLineOfThePeriodCounts) {
  player(0, "ANN\r\n2-22\r\n2-11\r\n");
  player(1, "BOB\r\n2-12\r\n");
  EXPECT_EQ(update(2, 2, "2-11\n"), 0);
  EXPECT_EQ(dir.read("top_pick.fil"), "BOB,2,1,50\r\n");
}

TEST_F(Results, NobodyScoringAddsNoRecordButTheResultLine) {
  player(0, "ANN\r\n1-22\r\n");
  player(1, "BOB\r\n");  // saved no picks for the period
  EXPECT_EQ(update(1, 2, "1-11\n"), 0);
  EXPECT_FALSE(dir.has("top_pick.fil"));
  EXPECT_EQ(dir.read("win.fil"), "1-11\r\n");
}

TEST_F(Results, SevenOfTenIsSeventyPercent) {
  player(0, "ANN\r\n1-1111111222\r\n");
  EXPECT_EQ(update(1, 10, "1-1111111111\n"), 0);
  EXPECT_EQ(dir.read("top_pick.fil"), "ANN,1,7,70\r\n");
}

TEST_F(Results, ResultsAreAppendedAfterEarlierPeriods) {
  dir.write("WIN.FIL", "1-12\r\n");
  dir.write("TOP_PICK.FIL", "OLD,1,2,100\r\n");
  player(0, "ANN\r\n2-1\r\n");
  EXPECT_EQ(update(2, 1, "2-1\n"), 0);
  EXPECT_EQ(dir.read("WIN.FIL"), "1-12\r\n2-1\r\n");
  EXPECT_EQ(dir.read("TOP_PICK.FIL"), "OLD,1,2,100\r\nANN,2,1,100\r\n");
}

TEST_F(Results, LinesAreAddedWhereReadersSeeThem) {
  struct Case {
    std::string win_before, win_after;
  } cases[] = {
      {"1-12", "1-12\r\n2-1\r\n"},              // no line end after the last line
      {"1-12\r\n\r\n", "1-12\r\n2-1\r\n\r\n"},  // a blank line ends the list
      {"1-12\r\n\x1a", "1-12\r\n2-1\r\n"},      // an end-of-text byte
  };
  for (const Case& c : cases) {
    dir.write("win.fil", c.win_before);
    s.config.current_period = 2;
    s.result_line = "2-1\n";
    SAVE_WINDATA(s);
    EXPECT_EQ(dir.read("win.fil"), c.win_after);
    GET_WIN(s);
    EXPECT_EQ(s.result_line, "2-1\n");
  }
}

TEST_F(Results, ARetriedUpdateEndsAsOneUpdateWould) {
  player(0, "ANN\r\n4-12\r\n");
  player(1, "BOB\r\n4-12\r\n");
  dir.write("win.fil", "3-11\r\n");
  dir.write("top_pick.fil", "ANN,3,2,100\r\n");
  EXPECT_EQ(update(4, 2, "4-12\n"), 0);
  const std::string win = dir.read("win.fil"), top = dir.read("top_pick.fil");
  // A second run of the same period (POOL.CFG put back to W 4): the same files again.
  EXPECT_EQ(update(4, 2, "4-12\n"), 0);
  EXPECT_EQ(dir.read("win.fil"), win);
  EXPECT_EQ(dir.read("top_pick.fil"), top);
  EXPECT_EQ(win, "3-11\r\n4-12\r\n");
  EXPECT_EQ(top, "ANN,3,2,100\r\nANN,4,2,100\r\nBOB,4,2,100\r\n");
}

TEST_F(Results, ARunThatFailedPartWayIsReplacedByTheRetry) {
  player(0, "ANN\r\n4-12\r\n");
  player(1, "BOB\r\n4-12\r\n");
  // What a run that ended on a file error after the first record left behind.
  dir.write("top_pick.fil", "ANN,3,2,100\r\nANN,4,2,100\r\n");
  dir.write("win.fil", "3-11\r\n");
  EXPECT_EQ(update(4, 2, "4-12\n"), 0);
  EXPECT_EQ(dir.read("top_pick.fil"), "ANN,3,2,100\r\nANN,4,2,100\r\nBOB,4,2,100\r\n");
  EXPECT_EQ(dir.read("win.fil"), "3-11\r\n4-12\r\n");
}

TEST_F(Results, UnreadablePlayerFilesAreFileErrors9And11) {
  player(0, "ANN\r\n1-1\r\n");
  std::filesystem::create_symlink(dir.path / "nowhere", dir.path / "1.usr");
  EXPECT_EQ(update(1, 1, "1-1\n"), 1);
  EXPECT_EQ(error_code_written(), 9);
  EXPECT_FALSE(s.lock.held());
  s.best_correct = 1;
  s.result_line = "1-1\n";
  EXPECT_EQ(exit_code_of([&] { BUILD_STRING(s); }), 1);
  EXPECT_EQ(error_code_written(), 11);
}

TEST_F(Results, UnwritableResultFilesAreFileErrors15And16) {
  player(0, "ANN\r\n1-1\r\n");
  std::filesystem::create_directory(dir.path / "top_pick.fil");
  EXPECT_EQ(update(1, 1, "1-1\n"), 1);
  EXPECT_EQ(error_code_written(), 15);
  std::filesystem::remove(dir.path / "top_pick.fil");
  std::filesystem::create_directory(dir.path / "win.fil");
  EXPECT_EQ(update(1, 1, "1-1\n"), 1);
  EXPECT_EQ(error_code_written(), 16);
  EXPECT_EQ(dir.read("POOL.CFG"), "W\r\n1\r\nJO SYSOP\r\nF\r\n");
}

}  // namespace
}  // namespace qpool

namespace qpool {
namespace {

TEST_F(Results, MoreTiesThanTheScanRemembersAllGetRecords) {
  const int players = static_cast<int>(BestPickers::kMost) + 5;
  std::string expected;
  for (int n = 0; n < players; ++n) {
    player(n, "P" + std::to_string(n) + "\r\n1-12\r\n");
    expected += "P" + std::to_string(n) + ",1,2,100\r\n";
  }
  EXPECT_EQ(update(1, 2, "1-12\n"), 0);
  EXPECT_EQ(dir.read("top_pick.fil"), expected);
}

}  // namespace
}  // namespace qpool

namespace qpool {
namespace {

TEST_F(Results, ADiskFullAmongTheRecordsLeavesWholeRecordsAndTheRetryEndsRight) {
  std::string expected;
  for (int n = 0; n < 5; ++n) {
    player(n, "P" + std::to_string(n) + "\r\n1-12\r\n");
    expected += "P" + std::to_string(n) + ",1,2,100\r\n";
  }
  int writes = 0;
  disk::set_write_function_for_test([&](int fd, const void* data, std::size_t size) {
    if (++writes < 3) return ::write(fd, data, size);
    if (writes == 3) return ::write(fd, data, 2);  // part of the third record, then a full disk
    // ... but for ERROR.FIL, written last through the same writer: its line is what is checked.
    if (std::string_view(static_cast<const char*>(data), size).starts_with("Cannot write")) {
      return ::write(fd, data, size);
    }
    errno = ENOSPC;
    return ssize_t{-1};
  });
  const int code = update(1, 2, "1-12\n");
  disk::set_write_function_for_test(nullptr);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(error_code_written(), 15);
  EXPECT_EQ(dir.read("top_pick.fil"), "P0,1,2,100\r\nP1,1,2,100\r\n");
  EXPECT_EQ(update(1, 2, "1-12\n"), 0);
  EXPECT_EQ(dir.read("top_pick.fil"), expected);
  EXPECT_EQ(dir.read("win.fil"), "1-12\r\n");
}

}  // namespace
}  // namespace qpool
