#include <gtest/gtest.h>

#include <cerrno>

#include "disk/file_ops.hpp"
#include "disk/whole_file.hpp"
#include "pool/update_journal.hpp"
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
    return exit_code_of([&] { record_results(s); });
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

// The files of a pool in its second season: last season's period 4 and this season's period 3.
void write_earlier_periods(const test::TempDir& dir) {
  dir.write("win.fil", "4-22\r\n3-11\r\n");
  dir.write("top_pick.fil", "OLD,4,2,100\r\nANN,3,2,100\r\n");
}
const char* const kWinAfterPeriod4 = "4-22\r\n3-11\r\n4-12\r\n";
const char* const kTopPickAfterPeriod4 =
    "OLD,4,2,100\r\nANN,3,2,100\r\nANN,4,2,100\r\nBOB,4,2,100\r\n";

TEST_F(Results, AnEarlierSeasonsLinesOfThePeriodStay) {
  player(0, "ANN\r\n4-12\r\n");
  player(1, "BOB\r\n4-12\r\n");
  write_earlier_periods(dir);
  EXPECT_EQ(update(4, 2, "4-12\n"), 0);
  EXPECT_EQ(dir.read("win.fil"), kWinAfterPeriod4);
  EXPECT_EQ(dir.read("top_pick.fil"), kTopPickAfterPeriod4);
  EXPECT_FALSE(dir.has("qpool.jnl"));  // the update finished
}

// The updater on two nodes: both read POOL.CFG while it awaits period 3, the first records the
// results, and the second, confirming later, records nothing and says its results were not saved.
TEST_F(Results, AnUpdateFromASecondNodeAfterTheFirstRecordsNothing) {
  player(0, "ANN\r\n3-12\r\n");
  schedule(3, 2);
  schedule(4, 1);
  pool_cfg("W", 3);
  Session second{sim.door, dir.path};
  READ_POOL_CFG(second);
  TEAMLOAD(second);
  second.result_line = "3-22\n";
  EXPECT_EQ(update(3, 2, "3-12\n"), 0);
  const std::string top_pick = dir.read("top_pick.fil");
  const std::string win = dir.read("win.fil");
  testing::internal::CaptureStderr();
  EXPECT_EQ(exit_code_of([&] { record_results(second); }), 1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("period 3 was updated from another node"),
            std::string::npos);
  EXPECT_EQ(error_code_written(), 12);
  EXPECT_EQ(dir.read("top_pick.fil"), top_pick);
  EXPECT_EQ(dir.read("win.fil"), win);
  EXPECT_EQ(dir.read("POOL.CFG"), "U\r\n4\r\nJO SYSOP\r\nF\r\n");
  EXPECT_FALSE(dir.has("qpool.jnl"));
}

// The disk refuses every write of `bytes` while it lives.
class RefusedWrite {
 public:
  explicit RefusedWrite(std::string bytes) {
    disk::set_write_function_for_test([bytes](int fd, const void* data, std::size_t size) {
      if (std::string_view(static_cast<const char*>(data), size) != bytes) {
        return ::write(fd, data, size);
      }
      errno = EIO;
      return ssize_t{-1};
    });
  }
  ~RefusedWrite() { disk::set_write_function_for_test(nullptr); }
  RefusedWrite(const RefusedWrite&) = delete;
  RefusedWrite& operator=(const RefusedWrite&) = delete;
};

TEST_F(Results, AnUpdateCutShortIsTakenBackByTheNextRun) {
  player(0, "ANN\r\n4-12\r\n");
  player(1, "BOB\r\n4-12\r\n");
  struct Case {
    const char* how;
    std::function<int()> cut_short;
  } cases[] = {
      {"killed once its lines were appended",
       [&] {
         schedule(4, 2);
         pool_cfg("W", 4);
         READ_POOL_CFG(s);
         TEAMLOAD(s);
         s.result_line = "4-12\n";
         BEST_SCORE(s);
         unlock_pool(s);  // as the end of its process does
         return 1;
       }},
      {"POOL.CFG could not be written",
       [&] {
         const RefusedWrite refused("U\r\n5\r\nJO SYSOP\r\nF\r\n");
         return update(4, 2, "4-12\n");
       }},
      {"WIN.FIL could not be written after the records",
       [&] {
         const RefusedWrite refused("4-12\r\n");
         return update(4, 2, "4-12\n");
       }},
  };
  for (const Case& c : cases) {
    write_earlier_periods(dir);
    EXPECT_EQ(c.cut_short(), 1) << c.how;
    EXPECT_EQ(dir.read("POOL.CFG"), "W\r\n4\r\nJO SYSOP\r\nF\r\n") << c.how;
    EXPECT_TRUE(dir.has("qpool.jnl")) << c.how;
    EXPECT_EQ(update(4, 2, "4-12\n"), 0) << c.how;
    EXPECT_EQ(dir.read("win.fil"), kWinAfterPeriod4) << c.how;
    EXPECT_EQ(dir.read("top_pick.fil"), kTopPickAfterPeriod4) << c.how;
    EXPECT_EQ(dir.read("POOL.CFG"), "U\r\n5\r\nJO SYSOP\r\nF\r\n") << c.how;
    EXPECT_FALSE(dir.has("qpool.jnl")) << c.how;
  }
}

TEST_F(Results, ARunWithOtherResultsKeepsNothingOfTheRunCutShort) {
  player(0, "ANN\r\n4-12\r\n");
  dir.write("win.fil", "3-11\r\n");
  const RefusedWrite refused("U\r\n5\r\nJO SYSOP\r\nF\r\n");
  EXPECT_EQ(update(4, 2, "4-12\n"), 1);  // created TOP_PICK.FIL for ANN, then failed
  EXPECT_TRUE(dir.has("top_pick.fil"));
  disk::set_write_function_for_test(nullptr);
  EXPECT_EQ(update(4, 2, "4-21\n"), 0);  // nobody scores with the results entered again
  EXPECT_FALSE(dir.has("top_pick.fil"));
  EXPECT_EQ(dir.read("win.fil"), "3-11\r\n4-21\r\n");
}

TEST_F(Results, AFileTheUpdateRewroteIsPutBackByteForByte) {
  player(0, "ANN\r\n4-12\r\n");
  // A blank line that ends WIN.FIL's list, notes after it, bare line ends; a last record without
  // its line end: each file is rewritten whole to take its line.
  const std::string win = "3-11\n\r\nNOTES\r\n", top = "ANN,3,2,100";
  dir.write("win.fil", win);
  dir.write("top_pick.fil", top);
  EXPECT_EQ(update(4, 2, "4-12\n"), 0);
  const std::string win_once = dir.read("win.fil"), top_once = dir.read("top_pick.fil");
  EXPECT_EQ(win_once, "3-11\r\n4-12\r\n\r\nNOTES\r\n");
  EXPECT_EQ(top_once, "ANN,3,2,100\r\nANN,4,2,100\r\n");
  dir.write("win.fil", win);
  dir.write("top_pick.fil", top);
  const RefusedWrite refused("U\r\n5\r\nJO SYSOP\r\nF\r\n");
  EXPECT_EQ(update(4, 2, "4-12\n"), 1);
  disk::set_write_function_for_test(nullptr);
  EXPECT_EQ(update(4, 2, "4-12\n"), 0);
  EXPECT_EQ(dir.read("win.fil"), win_once);
  EXPECT_EQ(dir.read("top_pick.fil"), top_once);
}

TEST_F(Results, AJournalOfAnotherPeriodChangesNothing) {
  player(0, "ANN\r\n4-12\r\n");
  write_earlier_periods(dir);
  // Left by an update of period 3 that the sysop moved past by hand.
  dir.write("qpool.jnl", journal_text({3,
                                       {{"top_pick.fil", UpdateJournal::File::Was::LENGTH, 0, {}},
                                        {"win.fil", UpdateJournal::File::Was::ABSENT, 0, {}}}}));
  EXPECT_EQ(update(4, 2, "4-12\n"), 0);
  EXPECT_EQ(dir.read("win.fil"), kWinAfterPeriod4);
  EXPECT_EQ(dir.read("top_pick.fil"), "OLD,4,2,100\r\nANN,3,2,100\r\nANN,4,2,100\r\n");
  EXPECT_FALSE(dir.has("qpool.jnl"));
}

// A journal of the period that would take away more than an update adds (earlier periods' lines,
// part of a line, more than the one result line an update adds to WIN.FIL) was not written by an
// update: it is not followed, and nothing is cut.
TEST_F(Results, AJournalThatDoesNotFitTheFilesIsNotFollowed) {
  using Was = UpdateJournal::File::Was;
  constexpr std::uint64_t kTopPickAsItStands = 26;  // TOP_PICK.FIL as write_earlier_periods has it
  struct Case {
    const char* what;
    std::string win;  // WIN.FIL before the update
    std::uint64_t top_pick_length;
    std::uint64_t win_length;
  } cases[] = {
      {"both files cut to nothing", "4-22\r\n3-11\r\n", 0, 0},
      {"both files cut inside a line", "4-22\r\n3-11\r\n", 5, 3},
      {"a result line of another period", "4-22\r\n3-11\r\n", kTopPickAsItStands, 6},
      {"two lines, the first of the period", "4-22\r\n3-11\r\n", kTopPickAsItStands, 0},
      {"two result lines of the period", "3-11\r\n4-21\r\n4-22\r\n", kTopPickAsItStands, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    player(0, "ANN\r\n4-12\r\n");
    player(1, "BOB\r\n4-12\r\n");
    write_earlier_periods(dir);
    dir.write("win.fil", c.win);
    dir.write("qpool.jnl", journal_text({4,
                                         {{"top_pick.fil", Was::LENGTH, c.top_pick_length, {}},
                                          {"win.fil", Was::LENGTH, c.win_length, {}}}}));
    testing::internal::CaptureStderr();
    EXPECT_EQ(update(4, 2, "4-12\n"), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("not followed"), std::string::npos);
    EXPECT_EQ(dir.read("win.fil"), c.win + "4-12\r\n");
    EXPECT_EQ(dir.read("top_pick.fil"), kTopPickAfterPeriod4);
    EXPECT_FALSE(dir.has("qpool.jnl"));
  }
}

TEST_F(Results, AJournalThatCannotBeWrittenStopsTheUpdateBeforeItWrites) {
  player(0, "ANN\r\n4-12\r\n");
  write_earlier_periods(dir);
  std::filesystem::create_directory(dir.path / "qpool.jnl");
  EXPECT_EQ(update(4, 2, "4-12\n"), 1);
  EXPECT_EQ(error_code_written(), 15);  // the records were next
  EXPECT_EQ(dir.read("win.fil"), "4-22\r\n3-11\r\n");
  EXPECT_EQ(dir.read("top_pick.fil"), "OLD,4,2,100\r\nANN,3,2,100\r\n");
  player(0, "ANN\r\n4-21\r\n");
  EXPECT_EQ(update(4, 2, "4-12\n"), 1);
  EXPECT_EQ(error_code_written(), 16);  // nobody scores: the result line was next
  EXPECT_EQ(dir.read("win.fil"), "4-22\r\n3-11\r\n");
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
    if (std::string_view(static_cast<const char*>(data), size).starts_with("QPOOL UPDATE")) {
      return ::write(fd, data, size);  // the update's journal, written before the records
    }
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

namespace qpool {
namespace {

// Names past what the scan holds in memory, by their bytes and then by their number, with the
// best rising between: only the players at the final best get records, in file order.
TEST_F(Results, TiesSpilledToDiskAndABestThatRisesAfterThemEndRight) {
  const std::string long_name(300, 'L');
  int n = 0;
  for (; n < 300; ++n) player(n, long_name + std::to_string(n) + "\r\n1-11\r\n");  // 1 of 2
  std::string expected;
  for (; n < 300 + static_cast<int>(BestPickers::kMost) * 3 / 2; ++n) {
    const std::string name = "P" + std::to_string(n);
    const bool best = n % 7 != 0;  // now and then a player at the old best
    player(n, name + "\r\n1-" + (best ? "12" : "21") + "\r\n");
    if (best) expected += name + ",1,2,100\r\n";
  }
  EXPECT_EQ(update(1, 2, "1-12\n"), 0);
  EXPECT_EQ(dir.read("top_pick.fil"), expected);
  EXPECT_EQ(dir.read("win.fil"), "1-12\r\n");
  EXPECT_EQ(dir.read("POOL.CFG"), "U\r\n2\r\nJO SYSOP\r\nF\r\n");
}

bool has_temp_file(const std::filesystem::path& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().filename().string().starts_with("qpool-")) return true;
  }
  return false;
}

TEST_F(Results, ASpillThatCannotBeWrittenIsTheRecordsWriteErrorAndLeavesNothing) {
  const int players = static_cast<int>(BestPickers::kMost) + 5;
  std::string expected;
  for (int n = 0; n < players; ++n) {
    player(n, "P" + std::to_string(n) + "\r\n1-12\r\n");
    expected += "P" + std::to_string(n) + ",1,2,100\r\n";
  }
  // The first write of the update is the spill of the names the scan cannot hold.
  disk::set_file_fault_for_test([writes = 0](disk::FileOp op) mutable {
    return op == disk::FileOp::WRITE && ++writes == 1 ? ENOSPC : 0;
  });
  const int code = update(1, 2, "1-12\n");
  disk::set_file_fault_for_test(nullptr);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(error_code_written(), 15);
  EXPECT_FALSE(dir.has("top_pick.fil"));
  EXPECT_FALSE(dir.has("win.fil"));
  EXPECT_FALSE(dir.has("qpool.jnl"));
  EXPECT_FALSE(has_temp_file(dir.path));
  EXPECT_EQ(dir.read("POOL.CFG"), "W\r\n1\r\nJO SYSOP\r\nF\r\n");
  EXPECT_FALSE(s.lock.held());
  EXPECT_EQ(update(1, 2, "1-12\n"), 0);
  EXPECT_EQ(dir.read("top_pick.fil"), expected);
}

}  // namespace
}  // namespace qpool
