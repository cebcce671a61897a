/*
 * Checks the file lock by setting several FileLock objects against each other on one path in a
 * temporary folder. All of them live in one process, so the tests pass only if a hold belongs to
 * its object and not to the process. The callback given to acquire decides, after a failed try,
 * whether to try again, which lets the tests play out waiting without threads or sleeps.
 */
#include "disk/file_lock.hpp"

#include <gtest/gtest.h>

#include <cerrno>

#include "support/temp_dir.hpp"

namespace qpool::disk {
namespace {

TEST(FileLock, IsExclusiveAndSaysWhenTheWaitGaveUp) {
  test::TempDir dir;
  disk::FileLock first, second;
  const auto never_waits = [] { return false; };
  ASSERT_TRUE(first.acquire(dir.path / "qpool.lck", never_waits));
  int waits = 0;
  // The callback returns true at counts 1 and 2 and false at 3, which ends the wait.
  EXPECT_FALSE(second.acquire(dir.path / "qpool.lck", [&] { return ++waits < 3; }));
  EXPECT_EQ(waits, 3);
  EXPECT_FALSE(second.held());
  EXPECT_EQ(second.error(), EWOULDBLOCK);
  // Let go during a wait: the next try has it.
  EXPECT_TRUE(second.acquire(dir.path / "qpool.lck", [&] {
    first.release();
    return true;
  }));
  EXPECT_TRUE(second.held());
}

// Shared holds go together; an exclusive one goes with none of them, either way round.
TEST(FileLock, SharedHoldsKeepOutOnlyAnExclusiveOne) {
  test::TempDir dir;
  const auto never_waits = [] { return false; };
  const auto path = dir.path / "qpool.run";
  disk::FileLock first, second, alone;
  ASSERT_TRUE(first.acquire(path, never_waits, FileLock::Kind::SHARED));
  ASSERT_TRUE(second.acquire(path, never_waits, FileLock::Kind::SHARED));
  EXPECT_FALSE(alone.acquire(path, never_waits));
  EXPECT_EQ(alone.error(), EWOULDBLOCK);
  first.release();
  EXPECT_FALSE(alone.acquire(path, never_waits)) << "one shared hold is enough to keep it out";
  second.release();
  ASSERT_TRUE(alone.acquire(path, never_waits));
  EXPECT_FALSE(first.acquire(path, never_waits, FileLock::Kind::SHARED));
  EXPECT_EQ(first.error(), EWOULDBLOCK);
  alone.release();
  EXPECT_TRUE(first.acquire(path, never_waits, FileLock::Kind::SHARED));
}

TEST(FileLock, ALockFileThatCannotBeOpenedIsNoLock) {
  test::TempDir dir;
  std::filesystem::create_symlink(dir.path / "elsewhere", dir.path / "qpool.lck");
  disk::FileLock lock;
  // This callback never gives up, so the test ends only because a failed open is not retried like
  // a held lock.
  EXPECT_FALSE(lock.acquire(dir.path / "qpool.lck", [] { return true; }));
  EXPECT_NE(lock.error(), EWOULDBLOCK);
  EXPECT_FALSE(std::filesystem::exists(dir.path / "elsewhere"));  // not created through the link
  EXPECT_FALSE(lock.acquire(dir.path / "missing" / "qpool.lck", [] { return true; }));
}

}  // namespace
}  // namespace qpool::disk
