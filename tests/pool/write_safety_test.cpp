// What the pool's writers never do: write through a symbolic link, replace a file the sysop
// protected, or leave the temporary files of a crashed run behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>

#include <cerrno>

#include "disk/unique_fd.hpp"
#include "disk/whole_file.hpp"
#include "writers_fixture.hpp"

namespace qpool {
namespace {

using test::exit_code_of;
using test::TempDir;
using test::Writer;
using test::WritersTest;

namespace fs = std::filesystem;

constexpr std::string_view kOutside = "NOT OF THE POOL\r\n";

struct LinkCase {
  const char* name;
  const char* link;  // the pool's file that is a link to a file outside the pool's folder
  Writer run;
  int exit_code;   // -1: the writer returned
  int error_code;  // 0: none
};

const LinkCase kLinks[] = {
    {"TopPickFil", "top_pick.fil", &WritersTest::update_results, 1, 15},
    {"WinFil", "win.fil", &WritersTest::update_results, 1, 16},
    {"LockFile", "qpool.lck", &WritersTest::save_changed_picks, 1, 13},
    // The names of the temporary files of other versions, and one that looks like a leftover.
    {"HoldFil", "hold.fil", &WritersTest::save_changed_picks, -1, 0},
    {"PoolTmp", "pool.tmp", &WritersTest::save_config, 0, 0},
    {"TopPickTmp", "top_pick.tmp", &WritersTest::update_results, 0, 0},
    {"LeftoverName", "qpool-AAAAAA.tmp", &WritersTest::save_new_player, -1, 0},
};

class Links : public WritersTest, public testing::WithParamInterface<LinkCase> {
 protected:
  TempDir outside;
};

TEST_P(Links, AreNeverWrittenThrough) {
  const LinkCase& c = GetParam();
  outside.write("target", std::string(kOutside));
  fs::remove(dir.path / c.link);
  fs::create_symlink(outside.path / "target", dir.path / c.link);
  EXPECT_EQ(exit_code_of([&] { c.run(s); }), c.exit_code);
  EXPECT_EQ(error_code_written(), c.error_code);
  EXPECT_EQ(outside.read("target"), kOutside);
  EXPECT_TRUE(fs::is_symlink(dir.path / c.link));
}

INSTANTIATE_TEST_SUITE_P(Writers, Links, testing::ValuesIn(kLinks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WritersTest, AnErrorFilThatIsALinkIsNotWrittenThrough) {
  TempDir outside;
  outside.write("target", std::string(kOutside));
  fs::create_symlink(outside.path / "target", dir.path / "ERROR.FIL");
  fs::remove(dir.path / "win.fil");
  EXPECT_EQ(exit_code_of([&] { GET_WIN(s); }), 1);  // file error 8
  EXPECT_NE(shown().find("Cannot write ERROR.FIL"), std::string::npos);
  EXPECT_EQ(outside.read("target"), kOutside);
  EXPECT_TRUE(fs::is_symlink(dir.path / "ERROR.FIL"));
}

TEST_F(WritersTest, ErrorFilIsReplacedWholeAndKeepsItsCase) {
  dir.write("ERROR.FIL", "an older report\r\n");
  fs::remove(dir.path / "win.fil");
  EXPECT_EQ(exit_code_of([&] { GET_WIN(s); }), 1);
  EXPECT_EQ(dir.read("ERROR.FIL"), std::string(file_error_text(FileError::GET_WIN)) + "\r\n");
  EXPECT_FALSE(dir.has("error.fil"));
  EXPECT_TRUE(temp_files().empty());
}

TEST_F(WritersTest, AnErrorFilThatCannotBeWrittenLeavesTheOneBefore) {
  dir.write("error.fil", "an older report\r\n");
  fs::remove(dir.path / "win.fil");
  disk::set_write_function_for_test([](int, const void*, std::size_t) {
    errno = ENOSPC;  // a full disk
    return ssize_t{-1};
  });
  const int code = exit_code_of([&] { GET_WIN(s); });
  disk::set_write_function_for_test(nullptr);
  EXPECT_EQ(code, 1);
  EXPECT_NE(shown().find("Cannot write ERROR.FIL"), std::string::npos);
  EXPECT_EQ(dir.read("error.fil"), "an older report\r\n");
  EXPECT_TRUE(temp_files().empty());
}

struct ProtectedCase {
  const char* name;
  const char* file;  // made read-only (no write permission at all)
  Writer run;
  int error_code;    // 0: the step that fails is no file error
  const char* said;  // what the caller is shown instead
};

const ProtectedCase kProtected[] = {
    {"PoolCfg", "POOL.CFG", &WritersTest::save_config, 12, ""},
    {"PoolCfgAtTheUpdate", "POOL.CFG", &WritersTest::update_results, 12, ""},
    {"PlayerFileLineAdded", "1.usr", &WritersTest::save_added_picks, 13, ""},
    {"PlayerFileLineReplaced", "0.usr", &WritersTest::save_changed_picks, 0, "FILE DELETE ERROR"},
    {"TopPickFil", "top_pick.fil", &WritersTest::update_results, 15, ""},
    {"WinFil", "win.fil", &WritersTest::update_results, 16, ""},
};

class WriteProtected : public WritersTest, public testing::WithParamInterface<ProtectedCase> {};

// The tests may run as root, whom the system lets write anything: the permissions are the
// sysop's word all the same.
TEST_P(WriteProtected, StaysAsItIs) {
  const ProtectedCase& c = GetParam();
  const std::string before = dir.read(c.file);
  fs::permissions(dir.path / c.file, fs::perms::owner_read | fs::perms::group_read);
  EXPECT_EQ(exit_code_of([&] { c.run(s); }), 1);
  EXPECT_EQ(error_code_written(), c.error_code);
  EXPECT_NE(shown().find(c.said), std::string::npos);
  EXPECT_EQ(dir.read(c.file), before);
  EXPECT_EQ(fs::status(dir.path / c.file).permissions(),
            fs::perms::owner_read | fs::perms::group_read);
  EXPECT_TRUE(temp_files().empty());
}

INSTANTIATE_TEST_SUITE_P(Writers, WriteProtected, testing::ValuesIn(kProtected),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WritersTest, TheLeftoversOfACrashedRunGoAtTheNextSave) {
  dir.write("qpool-Crash1.tmp", "ME\r\n4-2");  // a run killed while writing it
  dir.write("qpool-x.tmp", "not of the door's making");
  dir.write("hold.fil", "the sysop's");
  // Another node writing its temporary file holds that file's lock: it stays.
  dir.write("qpool-Busy22.tmp", "");
  const disk::UniqueFd busy(::open((dir.path / "qpool-Busy22.tmp").c_str(), O_RDONLY));
  ASSERT_EQ(::flock(busy.get(), LOCK_EX), 0);
  save_changed_picks(s);
  EXPECT_FALSE(dir.has("qpool-Crash1.tmp"));
  EXPECT_TRUE(dir.has("qpool-Busy22.tmp"));
  EXPECT_TRUE(dir.has("qpool-x.tmp"));
  EXPECT_TRUE(dir.has("hold.fil"));
  EXPECT_EQ(dir.read("0.usr"), "ME\r\n3-12\r\n4-22\r\n");
}

}  // namespace
}  // namespace qpool
