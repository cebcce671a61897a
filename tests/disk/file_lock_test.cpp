#include "disk/file_lock.hpp"

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace qpool::disk {
namespace {

TEST(FileLock, IsExclusiveAndAHungHolderIsWaitedForOnlySoLong) {
  test::TempDir dir;
  disk::FileLock first, second;
  first.acquire(dir.path / "qpool.lck");
  ASSERT_TRUE(first.held());
  second.acquire(dir.path / "qpool.lck", std::chrono::milliseconds(50));
  EXPECT_FALSE(second.held());
  first.release();
  second.acquire(dir.path / "qpool.lck", std::chrono::milliseconds(50));
  EXPECT_TRUE(second.held());
}

}  // namespace
}  // namespace qpool::disk
