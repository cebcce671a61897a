// A full disk and a read-only directory: every writer takes its error path and no pool file is
// damaged. The small disk is a tmpfs mounted for the test (root only; skipped otherwise).
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <map>

#include "pool_fixture.hpp"

namespace qpool {
namespace {

using test::exit_code_of;
using test::PoolTest;

namespace fs = std::filesystem;

class Disk : public PoolTest {
 protected:
  void SetUp() override {
    mounted_ = mount("tmpfs", dir.path.c_str(), "tmpfs", 0, "size=256k") == 0;
    if (!mounted_) GTEST_SKIP() << "no tmpfs can be mounted here (not root?)";
    pool_cfg("W", 4);
    schedule(4, 2);
    schedule(5, 2);
    dir.write("0.usr", "ME\r\n3-12\r\n4-11\r\n");
    dir.write("win.fil", "3-12\r\n");
    dir.write("top_pick.fil", "ME,3,2,100\r\n");
    s.config.current_period = 4;
  }
  void TearDown() override {
    if (mounted_) umount2(dir.path.c_str(), MNT_DETACH);
  }

  void fill_disk() {
    std::FILE* filler = std::fopen((dir.path / "filler").c_str(), "wb");
    ASSERT_NE(filler, nullptr);
    const std::string block(4096, 'x');
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() &&
           std::fflush(filler) == 0) {
    }
    std::fclose(filler);
  }
  void make_read_only() {
    ASSERT_EQ(mount(nullptr, dir.path.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
  }

  // Every pool file by name, but for the files of the test and of the error report.
  std::map<std::string, std::string> pool_files() {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(dir.path)) {
      const std::string name = entry.path().filename().string();
      if (name != "filler" && name != "error.fil" && name != "qpool.lck")
        files[name] = dir.read(name);
    }
    return files;
  }

  // Each writer, as its caller runs it.
 public:
  void save_changed_picks() {
    caller("ME");
    IS_PLAYER_NEW(s);
    s.player.pick_line = "4-22\n";
    s.player.has_picks = 'Y';
    SAVEPICKS(s);
  }
  void save_new_player() {
    caller("NEW ONE");
    IS_PLAYER_NEW(s);
    s.player.pick_line = "4-22\n";
    s.player.has_picks = 'Y';
    SAVEPICKS(s);
  }
  void update_results() {
    READ_POOL_CFG(s);
    TEAMLOAD(s);
    s.result_line = "4-11\n";
    record_results(s);
  }

 protected:
  // What the file-error reports showed the caller.
  const std::string& shown() const { return sim.fossil_->sent; }

  void expect_error_path_and_nothing_damaged(void (Disk::*writer)()) {
    const auto before = pool_files();
    EXPECT_EQ(exit_code_of([&] { (this->*writer)(); }), 1);
    EXPECT_NE(shown().find("DOOR FILE ERROR - Read ERROR.FIL to identify problem area"),
              std::string::npos);
    EXPECT_EQ(pool_files(), before);
  }

  bool mounted_ = false;
};

TEST_F(Disk, AFullDiskDamagesNoPlayerFile) {
  pool_cfg("U", 4);  // the period open, as a save finds it
  fill_disk();
  for (auto writer : {&Disk::save_changed_picks, &Disk::save_new_player}) {
    s.player = PlayerState{};
    expect_error_path_and_nothing_damaged(writer);
  }
}

TEST_F(Disk, AnUpdateCutShortByAFullDiskIsRedoneWhole) {
  fill_disk();
  // The update's journal, a new file, does not fit: nothing is appended and POOL.CFG stays.
  EXPECT_EQ(exit_code_of([&] { update_results(); }), 1);
  EXPECT_EQ(dir.read("POOL.CFG"), "W\r\n4\r\nJO SYSOP\r\nF\r\n");
  fs::remove(dir.path / "filler");
  Session again(sim.door, dir.path);
  EXPECT_EQ(exit_code_of([&] {
              READ_POOL_CFG(again);
              TEAMLOAD(again);
              again.result_line = "4-11\n";
              record_results(again);
            }),
            0);
  EXPECT_EQ(dir.read("POOL.CFG"), "U\r\n5\r\nJO SYSOP\r\nF\r\n");
  EXPECT_EQ(dir.read("win.fil"), "3-12\r\n4-11\r\n");
  EXPECT_EQ(dir.read("top_pick.fil"), "ME,3,2,100\r\nME,4,2,100\r\n");
}

TEST_F(Disk, AReadOnlyDirectoryIsReadButNotWritten) {
  make_read_only();
  caller("ME");
  EXPECT_FALSE(READ_POOL_CFG(s));
  s.config.current_period = 4;
  IS_PLAYER_NEW(s);
  EXPECT_EQ(s.player.pick_line, "4-11\n");
  for (auto writer : {&Disk::save_changed_picks, &Disk::save_new_player, &Disk::update_results}) {
    s.player = PlayerState{};
    expect_error_path_and_nothing_damaged(writer);
  }
  EXPECT_NE(shown().find("Cannot write ERROR.FIL"), std::string::npos);
}

}  // namespace
}  // namespace qpool
