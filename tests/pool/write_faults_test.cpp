// Every file operation of every writer failing in its turn: each failure ends the run as a file
// error (or the message the save gives for its rename), never as a success, and leaves each file
// whole, as it was or as the writer meant it.
#include <gtest/gtest.h>

#include <cerrno>
#include <set>

#include "disk/file_ops.hpp"
#include "writers_fixture.hpp"

namespace qpool {
namespace {

using test::exit_code_of;
using test::WriterCase;
using test::WritersTest;

// Fails the `n`th file operation from now with EIO, reads aside (the table of whole runs fails
// those); `failed` tells which operation that was.
struct NthFails {
  NthFails(int n, std::optional<disk::FileOp>& failed) {
    disk::set_file_fault_for_test([n, &failed, count = 0](disk::FileOp op) mutable {
      if (op == disk::FileOp::READ || ++count != n) return 0;
      failed = op;
      return EIO;
    });
  }
  ~NthFails() { disk::set_file_fault_for_test(nullptr); }
};

class EachFileOperation : public WritersTest, public testing::WithParamInterface<WriterCase> {};

TEST_P(EachFileOperation, FailingEndsAsAFileErrorAndLeavesEveryFileWhole) {
  const auto before = pool_files();
  const int clean_exit = exit_code_of([&] { GetParam().run(s); });
  const auto after = pool_files();
  std::set<disk::FileOp> seen;
  for (int n = 1;; ++n) {
    restore(before);
    Session again(sim.door, dir.path);
    again.config.current_period = 4;  // as the fixture's session begins
    std::optional<disk::FileOp> failed;
    testing::internal::CaptureStderr();
    int code = 0;
    {
      const NthFails fault(n, failed);
      code = exit_code_of([&] { GetParam().run(again); });
    }
    testing::internal::GetCapturedStderr();
    if (!failed) {
      EXPECT_EQ(code, clean_exit);
      break;
    }
    seen.insert(*failed);
    SCOPED_TRACE("operation " + std::to_string(n) + " failed (" +
                 std::to_string(static_cast<int>(*failed)) + ")");
    const bool open = *failed == disk::FileOp::OPEN;
    if (open && code == clean_exit) {
      // A player file that did not open at the first try opened at the next.
      EXPECT_EQ(pool_files(), after);
      continue;
    }
    EXPECT_EQ(code, 1);
    const std::string said = shown();
    // A save whose old file cannot be opened for writing or whose rename fails has a message of
    // its own for it; a file that cannot be opened is the file error of its read or its write;
    // every other end is a file error of a write.
    const int written = error_code_written();
    EXPECT_TRUE((open ? written > 0 : written >= 12) ||
                said.find("FILE DELETE ERROR") != std::string::npos ||
                said.find("FILE RENAME ERROR") != std::string::npos)
        << said;
    for (const auto& [name, text] : pool_files()) {
      if (disk::is_temp_file_name(name)) continue;  // a failed rename keeps the new text there
      // An update that ended early leaves its journal: the next update takes it back by it.
      if (name == "qpool.jnl") continue;
      const bool was = before.count(name) && before.at(name) == text;
      const bool meant = after.count(name) && after.at(name) == text;
      EXPECT_TRUE(was || meant) << name << ": " << text;
    }
    ASSERT_LT(n, 100) << "the writer never ends";
  }
  // Every writer writes, flushes and closes; the replaces rename and flush their folder too.
  EXPECT_TRUE(seen.count(disk::FileOp::WRITE) && seen.count(disk::FileOp::FSYNC) &&
              seen.count(disk::FileOp::CLOSE));
}

INSTANTIATE_TEST_SUITE_P(Writers, EachFileOperation, testing::ValuesIn(test::kWriters),
                         test::writer_name);

// The failures that went unreported before, one by one.
struct FaultCase {
  const char* name;
  disk::FileOp op;
  int nth;  // which operation of that kind fails
  int code;
};

// The update first writes its journal whole (a write, a flush, a close, a rename and a flush of
// the folder), so each count below starts after those.
const FaultCase kUpdateFaults[] = {
    {"JournalNotFlushed", disk::FileOp::FSYNC, 1, 15},
    {"TopPickRecordsNotFlushed", disk::FileOp::FSYNC, 2, 15},
    {"TopPickNotClosed", disk::FileOp::CLOSE, 2, 15},
    {"WinFilNotFlushed", disk::FileOp::FSYNC, 3, 16},
    {"PoolCfgFolderNotFlushed", disk::FileOp::SYNC_DIR, 2, 12},
};

class UpdateFault : public WritersTest, public testing::WithParamInterface<FaultCase> {};

TEST_P(UpdateFault, IsTheFileErrorOfItsFile) {
  const FaultCase& c = GetParam();
  disk::set_file_fault_for_test(
      [&, count = 0](disk::FileOp op) mutable { return op == c.op && ++count == c.nth ? EIO : 0; });
  const int code = exit_code_of([&] { update_results(s); });
  disk::set_file_fault_for_test(nullptr);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(error_code_written(), c.code);
}

INSTANTIATE_TEST_SUITE_P(Writers, UpdateFault, testing::ValuesIn(kUpdateFaults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WritersTest, AFailedAppendThatCannotBeCutBackIsToldToo) {
  // The journal's write goes through; every write after it fails, and so does the cut-back.
  disk::set_file_fault_for_test([writes = 0](disk::FileOp op) mutable {
    if (op == disk::FileOp::WRITE && ++writes == 1) return 0;
    return op == disk::FileOp::WRITE || op == disk::FileOp::TRUNCATE ? ENOSPC : 0;
  });
  testing::internal::CaptureStderr();
  const int code = exit_code_of([&] { update_results(s); });
  const std::string said = testing::internal::GetCapturedStderr();
  disk::set_file_fault_for_test(nullptr);
  EXPECT_EQ(code, 1);
  EXPECT_NE(said.find("could not be cut back"), std::string::npos) << said;
  EXPECT_NE(said.find("top_pick.fil"), std::string::npos) << said;
}

}  // namespace
}  // namespace qpool
