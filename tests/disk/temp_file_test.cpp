/*
 * Checks that temporary files get names of their own, that the sweep removes only those no longer
 * held open, and that appends refuse links. The first test depends on its order: it sweeps while
 * every descriptor is open, closes one, and sweeps again.
 */
#include "disk/temp_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>

#include "disk/append_file.hpp"
#include "disk/whole_file.hpp"
#include "support/temp_dir.hpp"

namespace qpool::disk {
namespace {

using test::TempDir;

namespace fs = std::filesystem;

TEST(TempFile, EachIsANewFileOfItsOwnAndASweepLeavesThoseBeingWritten) {
  TempDir dir;
  std::set<std::string> names;
  std::vector<TempFile> files;
  for (int i = 0; i < 50; ++i) {
    auto temp = create_temp_file(dir.path);
    ASSERT_TRUE(temp);
    const std::string name = temp->path.filename().string();
    EXPECT_TRUE(is_temp_file_name(name)) << name;
    // insert() gives false in `second` for a name already in the set, so a repeated name fails
    // here.
    EXPECT_TRUE(names.insert(name).second) << name;
    struct stat st {};
    ASSERT_EQ(::fstat(temp->fd.get(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
    // Keeping the TempFile keeps its descriptor open, which is what marks the file as still being
    // written.
    files.push_back(std::move(*temp));
  }
  remove_leftover_temp_files(dir.path);
  for (const std::string& name : names) EXPECT_TRUE(dir.has(name)) << name;
  // Only the descriptor is closed and the file stays on disk, so its absence afterwards is the
  // work of the second sweep.
  files.front().fd.reset();  // its writer is gone
  remove_leftover_temp_files(dir.path);
  EXPECT_FALSE(dir.has(files.front().path.filename().string()));
  EXPECT_TRUE(dir.has(files.back().path.filename().string()));
}

TEST(TempFile, NamesOfOtherMakingAreNotTaken) {
  for (const char* name : {"qpool-AbC123.tmp", "qpool-abcdef.tmp"})
    EXPECT_TRUE(is_temp_file_name(name));
  // Between "qpool-" and ".tmp" exactly six letters or digits are accepted. These names have five,
  // seven, a hyphen among them, the wrong case in the fixed parts, or another form altogether.
  for (const char* name : {"qpool-AbC12.tmp", "qpool-AbC1234.tmp", "qpool-AbC-12.tmp",
                           "QPOOL-AbC123.tmp", "qpool-AbC123.TMP", "hold.fil", "pool.tmp"}) {
    EXPECT_FALSE(is_temp_file_name(name)) << name;
  }
}

// A link in the pool's folder to a file outside it: an append never goes through it, whether
// its target exists or not.
TEST(Appends, NeverFollowALink) {
  TempDir dir, outside;
  outside.write("records", "OTHER,1,1,100\r\n");
  fs::create_symlink(outside.path / "records", dir.path / "top_pick.fil");
  // This link dangles: an append that followed it while creating its file would make "missing" in
  // the outside folder.
  fs::create_symlink(outside.path / "missing", dir.path / "win.fil");
  EXPECT_EQ(append_after_line_end(dir.path / "top_pick.fil", "ME,4,2,100\r\n"), Appended::FAILED);
  EXPECT_EQ(append_after_line_end(dir.path / "win.fil", "4-11\r\n"), Appended::FAILED);
  AppendFile file;
  // Opening an AppendFile directly must refuse the link too, not just the helper function above.
  EXPECT_FALSE(file.open(dir.path / "top_pick.fil"));
  EXPECT_EQ(outside.read("records"), "OTHER,1,1,100\r\n");
  EXPECT_FALSE(outside.has("missing"));
}

}  // namespace
}  // namespace qpool::disk
