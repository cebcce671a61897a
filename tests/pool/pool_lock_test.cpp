// A node that holds the pool's lock and does not let it go: the others wait for it, telling their
// callers, and never write without it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <optional>

#include "disk/file_lock.hpp"
#include "disk/whole_file.hpp"
#include "processes.hpp"
#include "support/child_wait.hpp"
#include "writers_fixture.hpp"

namespace qpool {
namespace {

using namespace std::chrono_literals;

using test::exit_code_of;
using test::WriterCase;
using test::WritersTest;

constexpr std::string_view kBusy = "The pool is busy, please wait...";

// The pool's lock held by another process (any other open of the lock file is one).
struct Holder {
  explicit Holder(const std::filesystem::path& dir) {
    EXPECT_TRUE(lock.acquire(dir / "qpool.lck", [] { return false; }));
  }
  disk::FileLock lock;
};

class LockedOut : public WritersTest, public testing::WithParamInterface<WriterCase> {};

TEST_P(LockedOut, AHolderThatNeverLetsGoEndsTheWriteAsItsFileErrorHavingWrittenNothing) {
  Holder holder(dir.path);
  const auto before = pool_files();
  testing::internal::CaptureStderr();
  const int code = exit_code_of([&] { GetParam().run(s); });
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 1);
  EXPECT_EQ(error_code_written(), GetParam().code);
  EXPECT_EQ(pool_files(), before);
  EXPECT_NE(said.find("the pool lock"), std::string::npos) << said;
  EXPECT_NE(said.find("was not had"), std::string::npos) << said;
  EXPECT_NE(sent().find(kBusy), std::string::npos);
  // The wait is about two minutes of the machine's time, and no longer.
  EXPECT_GE(sim.machine.clock().now_ms(), kPoolLockPatienceMs);
  EXPECT_LT(sim.machine.clock().now_ms(), kPoolLockPatienceMs + 10'000);
  EXPECT_FALSE(s.lock.held());
}

INSTANTIATE_TEST_SUITE_P(Writers, LockedOut, testing::ValuesIn(test::kWriters), test::writer_name);

class PoolLockTest : public WritersTest {
 protected:
  void start_saving(const std::string& name, const std::string& pick_line) {
    caller(name);
    IS_PLAYER_NEW(s);
    s.player.pick_line = pick_line;
    s.player.has_picks = 'Y';
  }
};

TEST_F(PoolLockTest, AFreeLockIsTakenWithoutAWordToTheCaller) {
  start_saving("ME", "4-22\n");
  SAVEPICKS(s);
  EXPECT_EQ(sent().find(kBusy), std::string::npos);
  EXPECT_EQ(sim.machine.clock().now_ms(), 0u);
  EXPECT_EQ(dir.read("0.usr"), "ME\r\n3-12\r\n4-22\r\n");
}

TEST_F(PoolLockTest, CtrlBreakDuringTheWaitEndsTheCallWithNothingWritten) {
  Holder holder(dir.path);
  start_saving("ME", "4-22\n");
  const auto before = pool_files();
  sim.machine.clock().at(10'000, [&] { sim.machine.console().queue_break(); });
  EXPECT_EQ(exit_code_of([&] { SAVEPICKS(s); }), 1);
  EXPECT_TRUE(s.door.call_ended());
  EXPECT_LT(sim.machine.clock().now_ms(), 11'000u);
  EXPECT_EQ(pool_files(), before);
  EXPECT_FALSE(dir.has("error.fil"));
}

// A node's save stopped (SIGSTOP) while it holds the lock and has begun its temporary file.
class StoppedHolder : public PoolLockTest {
 protected:
  void SetUp() override {
    start_saving("SECOND", "4-22\n");  // found new before the first caller's file exists
    holder_ = test::fork_child([this] {
      bool stopped = false;
      disk::set_write_function_for_test([&](int fd, const void* data, std::size_t size) {
        if (!stopped) raise(SIGSTOP);
        stopped = true;
        return ::write(fd, data, size);
      });
      return test::save_picks_as(dir.path, "FIRST", "4-11\n");
    });
    const std::optional<int> status = test::wait_status_within(holder_, 10s, WUNTRACED);
    ASSERT_TRUE(status && WIFSTOPPED(*status)) << "the holder never stopped in its save";
  }
  void TearDown() override {
    if (holder_ > 0) {
      kill(holder_, SIGKILL);
      waitpid(holder_, nullptr, 0);
    }
  }
  // Lets the holder go on; its exit code.
  int resume_holder() {
    kill(holder_, SIGCONT);
    const int code = test::wait_child(holder_);
    holder_ = -1;
    return code;
  }

  pid_t holder_ = -1;
};

TEST_F(StoppedHolder, TheSaveWaitsForItAndBothCallersKeepTheirOwnFile) {
  int holder_code = -2;
  sim.machine.clock().at(30'000, [&] { holder_code = resume_holder(); });
  EXPECT_EQ(exit_code_of([&] { SAVEPICKS(s); }), -1);
  EXPECT_EQ(holder_code, 0);
  EXPECT_GE(sim.machine.clock().now_ms(), 30'000u);
  EXPECT_NE(sent().find(kBusy), std::string::npos);
  EXPECT_EQ(sim.machine.row_text(23).find_first_not_of(' '), std::string::npos);  // cleared
  EXPECT_EQ(dir.read("2.usr"), "FIRST\r\n4-11\r\n");
  EXPECT_EQ(dir.read("3.usr"), "SECOND\r\n4-22\r\n");
  EXPECT_TRUE(temp_files().empty());
}

TEST_F(StoppedHolder, ASaveThatCannotWaitLongerWritesNothingAndTheHolderEndsWhole) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(exit_code_of([&] { SAVEPICKS(s); }), 1);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(error_code_written(), 13);
  EXPECT_FALSE(dir.has("2.usr"));
  EXPECT_EQ(resume_holder(), 0);
  EXPECT_EQ(dir.read("2.usr"), "FIRST\r\n4-11\r\n");
  EXPECT_FALSE(dir.has("3.usr"));
  EXPECT_TRUE(temp_files().empty());
}

}  // namespace
}  // namespace qpool
