// Files read whole at open: a file that is there but cannot be read is known then, not taken for
// an empty text.
#include "disk/text_file.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "disk/directory.hpp"
#include "disk/read_file.hpp"
#include "support/temp_dir.hpp"

namespace qpool::disk {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

std::vector<std::string> all_lines(TextFile& file) {
  std::vector<std::string> lines;
  while (auto line = file.read_line()) lines.push_back(*line);
  return lines;
}

TEST(ReadFile, TellsWhyAFileGaveNoBytes) {
  TempDir dir;
  dir.write("small", "A\r\n");
  dir.write("big", std::string(100000, 'x'));  // more than one read's worth
  fs::create_directory(dir.path / "folder");
  struct Case {
    fs::path path;
    std::size_t limit;
    Read read;
    std::size_t size;
  };
  const Case cases[] = {
      {dir.path / "small", kAnySize, Read::OK, 3},
      {dir.path / "big", kAnySize, Read::OK, 100000},
      {dir.path / "big", 100000, Read::OK, 100000},
      {dir.path / "big", 99999, Read::TOO_BIG, 0},
      {dir.path / "missing", kAnySize, Read::NOT_OPENED, 0},
      {dir.path / "folder", kAnySize, Read::NOT_OPENED, 0},
      // Opens, but the first read fails (nothing is mapped at address 0).
      {"/proc/self/mem", kAnySize, Read::FAILED, 0},
  };
  for (const Case& c : cases) {
    const FileBytes file = read_file(c.path, c.limit);
    EXPECT_EQ(file.read, c.read) << c.path;
    EXPECT_EQ(file.bytes.size(), c.size) << c.path;
  }
  EXPECT_EQ(read_file(dir.path / "big").bytes, std::string(100000, 'x'));
}

TEST(TextFile, GivesEachLineWithItsLfWhenItHadALineEnd) {
  TempDir dir;
  dir.write("f",
            "A\r\nB\rC\n\r\nD\x1A"
            "E\r\n");
  auto file = TextFile::open(dir.path / "f");
  ASSERT_TRUE(file);
  EXPECT_EQ(all_lines(*file), (std::vector<std::string>{"A\n", "B\rC\n", "\n", "D"}));
}

TEST(TextFile, ReadsByTheRulesOfItsKind) {
  const std::string bytes = std::string(90, 'a') + "\r\nb\r\n";
  auto cut = TextFile::of_bytes(bytes, {.long_line = text::LongLine::CUT, .width = 80});
  EXPECT_EQ(all_lines(cut), (std::vector<std::string>{std::string(80, 'a') + "\n", "b\n"}));
  auto carried = TextFile::of_bytes(bytes, {.long_line = text::LongLine::CARRY, .width = 80});
  EXPECT_EQ(all_lines(carried),
            (std::vector<std::string>{std::string(80, 'a'), std::string(10, 'a') + "\n", "b\n"}));
  auto whole = TextFile::of_bytes(bytes);
  EXPECT_EQ(whole.read_line(), std::string(90, 'a') + "\n");
}

TEST(TextFile, AFileThatCannotBeReadDoesNotOpen) {
  TempDir dir;
  fs::create_directory(dir.path / "POOL.CFG");
  EXPECT_FALSE(TextFile::open(dir.path / "POOL.CFG"));
  EXPECT_FALSE(TextFile::open(dir.path / "missing"));
  EXPECT_FALSE(TextFile::open("/proc/self/mem"));
  const Directory folder(dir.path);
  EXPECT_FALSE(folder.read_lines("POOL.CFG"));
  dir.write("0.usr", "JOHN\r\n");
  auto found = folder.read_lines("0.usr");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->read_line(), "JOHN\n");
}

// A pool file that is not a regular file is not a file of the pool: a FIFO (with or without a
// writer) is never waited on, and a link to an endless device never fills the memory.
TEST(TextFile, APoolFileThatIsNoRegularFileDoesNotOpenAndIsNeverWaitedOn) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir.path / "POOL.CFG").c_str(), 0644), 0);
  fs::create_symlink("/dev/zero", dir.path / "WIN.FIL");
  fs::create_symlink("/dev/tty", dir.path / "0.usr");
  for (const char* name : {"POOL.CFG", "WIN.FIL", "0.usr"}) {
    EXPECT_FALSE(TextFile::open(dir.path / name)) << name;
    EXPECT_FALSE(read_bytes(dir.path / name)) << name;
  }
}

TEST(TextFile, APoolFileBeyondTheLimitDoesNotOpen) {
  TempDir dir;
  {
    std::ofstream huge(dir.path / "POOL.CFG", std::ios::binary);
    huge << "U\r\n1\r\nSYSOP\r\nF\r\n";
    huge.seekp(static_cast<std::streamoff>(kPoolFileLimit));  // sparse: costs no disk
    huge << 'x';
  }
  EXPECT_FALSE(TextFile::open(dir.path / "POOL.CFG"));
}

}  // namespace
}  // namespace qpool::disk
