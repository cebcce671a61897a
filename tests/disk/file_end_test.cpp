/*
 * Runs `file_end`, `cut_back` and `remove_file` on real files in temporary folders. The cases
 * cover files that are missing, empty or shorter than asked, and folders and links, where a second
 * folder outside the first shows whether a link was followed.
 */
#include "disk/file_end.hpp"

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace qpool::disk {
namespace {

using test::TempDir;
namespace fs = std::filesystem;

// An empty or missing file counts as being at a line start, since nothing stands before the next
// byte. "1-12" ends in a digit, so it does not.
TEST(FileEnd, GivesTheLengthAndLastByteOfAFileThatCanBeRead) {
  TempDir dir;
  dir.write("empty", "");
  dir.write("line", "1-12\r\n");
  dir.write("open", "1-12");
  // A folder exists but has no bytes to read, so it must be told apart from a missing file.
  fs::create_directory(dir.path / "folder");
  struct Case {
    const char* name;
    FileEnd::Found found;
    std::uint64_t length;
    bool at_line_start;
  } cases[] = {{"missing", FileEnd::Found::MISSING, 0, true},
               {"empty", FileEnd::Found::OK, 0, true},
               {"line", FileEnd::Found::OK, 6, true},
               {"open", FileEnd::Found::OK, 4, false},
               {"folder", FileEnd::Found::UNREADABLE, 0, true}};
  for (const Case& c : cases) {
    const FileEnd end = file_end(dir.path / c.name);
    EXPECT_EQ(end.found, c.found) << c.name;
    EXPECT_EQ(end.length, c.length) << c.name;
    EXPECT_EQ(end.at_line_start(), c.at_line_start) << c.name;
  }
}

TEST(CutBack, TakesOffOnlyWhatGoesPastTheLength) {
  TempDir dir;
  struct Case {
    std::string before;
    std::uint64_t length;
    // The first text has 11 bytes; cut to 6, it keeps just its first line with the CR LF.
    std::string after;
  } cases[] = {{"1-12\r\n2-1\r\n", 6, "1-12\r\n"},
               {"1-12\r\n", 6, "1-12\r\n"},
               {"1-12\r\n", 0, ""},
               {"1-", 6, "1-"}};  // shorter than the length: never grown
  for (const Case& c : cases) {
    dir.write("win.fil", c.before);
    EXPECT_TRUE(cut_back(dir.path / "win.fil", c.length)) << c.before;
    EXPECT_EQ(dir.read("win.fil"), c.after) << c.before;
  }
  // With no file there is nothing to cut, which counts as success and must not create the file.
  EXPECT_TRUE(cut_back(dir.path / "gone", 6));
  EXPECT_FALSE(dir.has("gone"));
}

TEST(CutBack, NeverCutsWhatALinkNames) {
  TempDir dir, outside;
  outside.write("kept", "OUTSIDE\r\n");
  fs::create_symlink(outside.path / "kept", dir.path / "top_pick.fil");
  fs::create_directory(dir.path / "folder");
  // Length 0 would empty the target if the link were followed, so the unchanged text outside
  // proves that it was not.
  EXPECT_FALSE(cut_back(dir.path / "top_pick.fil", 0));
  EXPECT_FALSE(cut_back(dir.path / "folder", 0));
  EXPECT_EQ(outside.read("kept"), "OUTSIDE\r\n");
}

TEST(RemoveFile, RemovesALinkAndNotWhatItNames) {
  TempDir dir, outside;
  outside.write("kept", "OUTSIDE\r\n");
  fs::create_symlink(outside.path / "kept", dir.path / "top_pick.fil");
  EXPECT_TRUE(remove_file(dir.path / "top_pick.fil"));
  // symlink_status looks at the link itself; a plain exists() follows it and would miss a link
  // left dangling.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path / "top_pick.fil")));
  EXPECT_EQ(outside.read("kept"), "OUTSIDE\r\n");
  EXPECT_TRUE(remove_file(dir.path / "top_pick.fil"));  // already gone
}

}  // namespace
}  // namespace qpool::disk
