/*
 * Checks that a failed replace or append leaves the directory as it was, and that a good replace
 * keeps the permission bits. Failures come from a write function installed for the test; it stays
 * in force until nullptr is set, so the failing tests reset it before they read the files back.
 */
#include "disk/whole_file.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <string>

#include "support/temp_dir.hpp"

namespace qpool::disk {
namespace {

using test::TempDir;

std::set<std::string> names_in(const TempDir& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

TEST(ReplaceFile, KeepsTheOldFileWhenTheWriteFails) {
  TempDir dir;
  dir.write("0.usr", "ME\r\n1-1\r\n");
  int calls = 0;
  // The disk fills after the first half of the new text.
  disk::set_write_function_for_test([&](int fd, const void* data, std::size_t size) {
    if (++calls > 1) {
      errno = ENOSPC;
      return ssize_t{-1};
    }
    // A short count is not an error, so the caller must come back for the rest: asked for 14
    // bytes, this writes 7.
    return ::write(fd, data, size / 2);
  });
  const auto result = disk::replace_file(dir.path / "0.usr", "ME\r\n1-2\r\n2-1\r\n");
  disk::set_write_function_for_test(nullptr);
  EXPECT_EQ(result, Replaced::WRITE_FAILED);
  EXPECT_EQ(dir.read("0.usr"), "ME\r\n1-1\r\n");
  EXPECT_EQ(names_in(dir), std::set<std::string>{"0.usr"});  // no temporary file is left
}

TEST(AppendFile, CutsAFailedAppendBack) {
  TempDir dir;
  dir.write("win.fil", "1-12\r\n");
  disk::set_write_function_for_test([](int fd, const void* data, std::size_t size) {
    // Asked for 6 bytes, this writes 2, then 2 more, and refuses the last 2, so part of the line
    // is already on disk.
    if (size > 2) return ::write(fd, data, 2);
    errno = ENOSPC;
    return ssize_t{-1};
  });
  EXPECT_EQ(disk::append_after_line_end(dir.path / "win.fil", "2-11\r\n"), Appended::FAILED);
  EXPECT_EQ(disk::append_after_line_end(dir.path / "new.fil", "2-11\r\n"), Appended::FAILED);
  disk::set_write_function_for_test(nullptr);
  EXPECT_EQ(dir.read("win.fil"), "1-12\r\n");
  EXPECT_FALSE(dir.has("new.fil"));
}

TEST(ReplaceFile, KeepsThePermissionsOfTheOldFile) {
  TempDir dir;
  dir.write("pool.cfg", "U\r\n");
  // Group write is the telling bit, because a usual umask of 022 would take it from a newly made
  // file.
  std::filesystem::permissions(dir.path / "pool.cfg", std::filesystem::perms(0664));
  ASSERT_EQ(disk::replace_file(dir.path / "pool.cfg", "C\r\n"), Replaced::OK);
  EXPECT_EQ(std::filesystem::status(dir.path / "pool.cfg").permissions(),
            std::filesystem::perms(0664));
}

}  // namespace
}  // namespace qpool::disk
