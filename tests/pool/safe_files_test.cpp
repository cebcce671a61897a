/*
 * Runs the pool's file helpers on real files, each test in a folder of its own. Line reading is
 * compared with a second reader, while replacing and appending are made to fail through a
 * substituted write function. That substitute stays in place until nullptr is set, so the tests
 * that install one take it out before they look at the files. The lock test sets two PoolLock
 * objects against each other in one process.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "pool/safe_files.hpp"
#include "pool_fixture.hpp"

namespace qpool {
namespace {

using test::TempDir;

TEST(TextLines, GivesTheLinesTextFileGives) {
  // The literal is split after \x1a because a hex escape would take the B as one more digit. The
  // input with a NUL needs its length of 5, or the string would end after the A.
  const std::string inputs[] = {
      "A\r\nB\r\n",
      "A\nB",
      "A\rB\r\n",
      "A\r",
      "A\r\r\nB",
      "A\r\n\x1a"
      "B\r\n",
      "A\r\x1a",
      "",
      "\r\n\r\n",
      std::string("A\0B\r\n", 5),
      "\n",
  };
  TempDir dir;
  for (const std::string& input : inputs) {
    dir.write("f", input);
    auto text_file = pc::TextFile::open(dir.path / "f");
    auto lines = pool_io::TextLines::open(dir.path / "f");
    ASSERT_TRUE(text_file && lines);
    // The results are compared before the end is tested, so both readers have to report the end of
    // the file on the same call.
    for (;;) {
      const auto expected = pool_io::read_whole_line(*text_file);
      const auto got = lines->read_line();
      ASSERT_EQ(got, expected) << testing::PrintToString(input);
      if (!expected) break;
    }
  }
}

TEST(ReplaceFile, KeepsTheOldFileWhenTheWriteFails) {
  TempDir dir;
  dir.write("0.usr", "ME\r\n1-1\r\n");
  int calls = 0;
  // The disk fills after the first half of the new text.
  pool_io::set_write_function_for_test([&](int fd, const void* data, std::size_t size) {
    if (++calls > 1) {
      errno = ENOSPC;
      return ssize_t{-1};
    }
    // A short write is no error, so the caller has to ask again for the rest: 7 of the 14 bytes go
    // through, then ENOSPC.
    return ::write(fd, data, size / 2);
  });
  const auto result =
      pool_io::replace_file(dir.path / "0.usr", dir.path / "hold.fil", "ME\r\n1-2\r\n2-1\r\n");
  pool_io::set_write_function_for_test(nullptr);
  EXPECT_EQ(result, pool_io::Replaced::WRITE_FAILED);
  EXPECT_EQ(dir.read("0.usr"), "ME\r\n1-1\r\n");
  EXPECT_FALSE(dir.has("hold.fil"));
}

TEST(AppendFile, CutsAFailedAppendBack) {
  TempDir dir;
  dir.write("win.fil", "1-12\r\n");
  pool_io::set_write_function_for_test([](int fd, const void* data, std::size_t size) {
    // The 6 bytes go out as 2 and 2, and the last 2 fail, so there are 4 bytes to take back. Where
    // the append made the file itself, the file has to go as well.
    if (size > 2) return ::write(fd, data, 2);
    errno = ENOSPC;
    return ssize_t{-1};
  });
  EXPECT_EQ(pool_io::append_after_line_end(dir.path / "win.fil", "2-11\r\n"),
            pool_io::Appended::FAILED);
  EXPECT_EQ(pool_io::append_after_line_end(dir.path / "new.fil", "2-11\r\n"),
            pool_io::Appended::FAILED);
  pool_io::set_write_function_for_test(nullptr);
  EXPECT_EQ(dir.read("win.fil"), "1-12\r\n");
  EXPECT_FALSE(dir.has("new.fil"));
}

TEST(ReplaceFile, KeepsThePermissionsOfTheOldFile) {
  TempDir dir;
  dir.write("pool.cfg", "U\r\n");
  // Set explicitly because the umask does not touch this call. A replacement created under a usual
  // umask of 022 would lack the group's write bit unless the old mode is carried over.
  std::filesystem::permissions(dir.path / "pool.cfg", std::filesystem::perms(0664));
  ASSERT_EQ(pool_io::replace_file(dir.path / "pool.cfg", dir.path / "pool.tmp", "C\r\n"),
            pool_io::Replaced::OK);
  EXPECT_EQ(std::filesystem::status(dir.path / "pool.cfg").permissions(),
            std::filesystem::perms(0664));
}

}  // namespace
}  // namespace qpool

namespace qpool {
namespace {

TEST(PoolLock, IsExclusiveAndAHungHolderIsWaitedForOnlySoLong) {
  test::TempDir dir;
  PoolLock first, second;
  first.acquire(dir.path);
  ASSERT_TRUE(first.held());
  // Running out of the 50 ms is no error that ends the test: the lock is just not held, which the
  // caller learns from held().
  second.acquire(dir.path, std::chrono::milliseconds(50));
  EXPECT_FALSE(second.held());
  first.release();
  second.acquire(dir.path, std::chrono::milliseconds(50));
  EXPECT_TRUE(second.held());
}

}  // namespace
}  // namespace qpool
