// The disk's failures as a test plans them: which operation fails, for how long, with what error;
// and the readers, which take a failed open or read for what it is, never for an empty file.
#include "disk/fault_plan.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "disk/directory.hpp"
#include "disk/file_end.hpp"
#include "disk/read_file.hpp"
#include "disk/text_file.hpp"
#include "disk/unique_fd.hpp"
#include "disk/whole_file.hpp"
#include "support/temp_dir.hpp"

namespace qpool::disk {
namespace {

using test::TempDir;

// The errors the seam gives to the operations `ops`, in turn, under `plan` (0: it went through).
std::vector<int> errors_under(const FaultPlan& plan, const std::vector<FileOp>& ops) {
  TempDir dir;
  const auto path = dir.write("pool.cfg", "U\r\n");
  const UniqueFd file(::open(path.c_str(), O_RDWR | O_CLOEXEC));
  std::vector<int> errors;
  const PlannedFaults faults(plan);
  for (FileOp op : ops) {
    char byte = 0;
    int result = 0;
    if (op == FileOp::OPEN) {
      UniqueFd opened(ops::open(path.c_str(), O_RDONLY | O_CLOEXEC));
      result = opened ? 0 : -1;
    } else if (op == FileOp::READ) {
      result = static_cast<int>(ops::pread(file.get(), &byte, 1, 0));
    } else {
      result = ops::fsync(file.get());
    }
    errors.push_back(result < 0 ? errno : 0);
  }
  return errors;
}

TEST(FaultPlan, FailsTheNthOperationOfItsKindOnceOrFromThenOn) {
  using enum FileOp;
  const std::vector<FileOp> run = {OPEN, READ, OPEN, FSYNC, OPEN, READ};
  struct Case {
    const char* name;
    FaultPlan plan;
    std::vector<int> errors;
  };
  const Case cases[] = {
      {"NothingPlanned", {}, {0, 0, 0, 0, 0, 0}},
      {"SecondOpen", {.kind = OPEN, .nth = 2, .error = EIO}, {0, 0, EIO, 0, 0, 0}},
      {"FromTheSecondOpenOn",
       {.kind = OPEN, .nth = 2, .from_then_on = true, .error = ENOSPC},
       {0, 0, ENOSPC, 0, ENOSPC, 0}},
      {"FirstRead", {.kind = READ, .nth = 1, .error = EACCES}, {0, EACCES, 0, 0, 0, 0}},
      {"FourthOfAnyKind", {.kind = std::nullopt, .nth = 4, .error = EIO}, {0, 0, 0, EIO, 0, 0}},
      {"FromTheFifthOfAnyKindOn",
       {.kind = std::nullopt, .nth = 5, .from_then_on = true, .error = EIO},
       {0, 0, 0, 0, EIO, EIO}},
      {"PastTheLast", {.kind = FSYNC, .nth = 2, .error = EIO}, {0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(errors_under(c.plan, run), c.errors) << c.name;
  }
}

TEST(FaultPlan, CountsWhatItSawAndWhatItFailedAndLeavesTheSeamEmpty) {
  TempDir dir;
  dir.write("POOL.CFG", "U\r\n1\r\n");
  {
    const PlannedFaults faults({.kind = FileOp::READ, .nth = 1, .error = EIO});
    EXPECT_EQ(read_file(dir / "POOL.CFG").read, Read::FAILED);
    EXPECT_EQ(read_file(dir / "POOL.CFG").read, Read::OK);
    EXPECT_EQ(faults.counted(), 2);  // a small file is read in one read
    EXPECT_EQ(faults.failed(), std::vector<FileOp>{FileOp::READ});
    EXPECT_EQ(faults.seen(),
              (std::vector<FileOp>{FileOp::OPEN, FileOp::READ, FileOp::OPEN, FileOp::READ}));
  }
  // Gone, the plan fails nothing more.
  EXPECT_EQ(read_file(dir / "POOL.CFG").bytes, "U\r\n1\r\n");
}

// Each reader, with its open or its read failing, says it could not read: a file that is there
// is never taken for an empty or a missing one.
TEST(FaultPlan, AFailedOpenOrReadIsNoEmptyFile) {
  TempDir dir;
  dir.write("win.fil", "1-12\r\n");
  for (FileOp op : {FileOp::OPEN, FileOp::READ}) {
    SCOPED_TRACE(file_op_name(op));
    const PlannedFaults faults({.kind = op, .nth = 1, .from_then_on = true, .error = EIO});
    EXPECT_EQ(read_file(dir / "win.fil").read,
              op == FileOp::OPEN ? Read::NOT_OPENED : Read::FAILED);
    EXPECT_EQ(read_bytes(dir / "win.fil"), std::nullopt);
    EXPECT_FALSE(TextFile::open(dir / "win.fil"));
    EXPECT_FALSE(Directory(dir.path).read_lines("win.fil"));
    EXPECT_EQ(file_end(dir / "win.fil").found, FileEnd::Found::UNREADABLE);
  }
}

TEST(FaultPlan, ATornWriteLeavesHalfItsBytesAndFails) {
  TempDir dir;
  const UniqueFd fd(::open((dir / "top_pick.fil").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
  ASSERT_TRUE(fd);
  {
    const PlannedFaults faults({.kind = FileOp::WRITE, .nth = 1, .torn = true, .error = ENOSPC});
    EXPECT_FALSE(write_all(fd.get(), "ANN,3,2,100\r\n"));
    EXPECT_EQ(errno, ENOSPC);
  }
  EXPECT_EQ(dir.read("top_pick.fil"), "ANN,3,");
  // The seam is whole again: a failing write of a later plan puts nothing on the disk.
  {
    const PlannedFaults faults({.kind = FileOp::WRITE, .nth = 1, .error = ENOSPC});
    EXPECT_FALSE(write_all(fd.get(), "BOB,3,2,100\r\n"));
  }
  EXPECT_EQ(dir.read("top_pick.fil"), "ANN,3,");
}

TEST(FaultPlan, AFailedAppendIsCutBackEvenWhenItsWriteWasTorn) {
  TempDir dir;
  dir.write("win.fil", "1-12\r\n");
  const PlannedFaults faults({.kind = FileOp::WRITE, .nth = 1, .torn = true, .error = ENOSPC});
  EXPECT_EQ(append_after_line_end(dir / "win.fil", "2-21\r\n"), Appended::FAILED);
  EXPECT_EQ(dir.read("win.fil"), "1-12\r\n");
}

}  // namespace
}  // namespace qpool::disk
