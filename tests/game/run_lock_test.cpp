// The run lock of a whole call on the simulated machine: held shared from the start of the run to
// its end, beside other calls and never beside a tool that has the folder alone; a call that
// meets such a tool waits for it a while and ends if it keeps the folder, and a call that cannot
// make the lock's file plays all the same.
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "game/entry.hpp"
#include "pool/data/run_lock.hpp"
#include "sim/sim_clock.hpp"
#include "support/sim_door.hpp"
#include "support/temp_dir.hpp"

namespace qpool::test {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMenu = "M A I N     M E N U";

class RunLockCall : public ::testing::Test {
 protected:
  RunLockCall() {
    fs::copy(fs::path(QPOOL_SOURCE_DIR) / "examples/demo-pool", dir.path);
    // GAME.CFG names the drop file by its path in the pool's folder.
    std::ifstream in(dir / "GAME.CFG", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string cfg = text.str();
    cfg.replace(cfg.find("DOOR.SYS"), 8, (dir / "DOOR.SYS").string());
    dir.write("GAME.CFG", cfg);
    sim.machine.clock().set_idle_limit_ms(120'000);
  }

  // True when the local screen shows `text` on one of the caller's rows.
  bool shows(std::string_view text) const {
    for (int row = 1; row <= 23; ++row) {
      if (sim.machine.row_text(row).find(text) != std::string::npos) return true;
    }
    return false;
  }
  // At `at_ms`, whether a tool could have had the folder alone, and why not.
  void try_alone_at(std::uint64_t at_ms, bool& alone, int& error) {
    sim.machine.clock().at(at_ms, [this, &alone, &error] {
      RunLock tool;
      alone = tool.take_alone(dir.path);
      error = tool.error();
    });
  }
  // Quits from the main menu once it is up (the title and version screens take about 13 s from
  // the call's start).
  void quit_at(std::uint64_t at_ms) {
    sim.machine.clock().at(at_ms, [this] { menu_seen = shows(kMenu); });
    sim.machine.type_at(at_ms + 100, "q");
    sim.machine.type_at(at_ms + 2'000, " ");  // past the pickmasters
  }

  // Every file of the pool's folder with its bytes.
  std::map<std::string, std::string> files() const {
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::directory_iterator(dir.path)) {
      found[entry.path().filename().string()] = dir.read(entry.path().filename());
    }
    return found;
  }

  int run() {
    Game game(sim.door, {"qpool"}, dir.path);
    try {
      return run_program(game);
    } catch (const sim::SimIdleLimit&) {
      return -1;
    }
  }

  TempDir dir;
  SimDoor sim;
  bool menu_seen = false;
};

TEST_F(RunLockCall, IsHeldSharedFromTheStartToTheEndOfTheCall) {
  bool alone_at_title = true, alone_at_menu = true;
  int error_at_title = 0, error_at_menu = 0;
  try_alone_at(1, alone_at_title, error_at_title);
  try_alone_at(14'000, alone_at_menu, error_at_menu);
  bool shared = false;
  sim.machine.clock().at(14'000, [&] {
    RunLock other_call;
    shared = other_call.share(dir.path);
  });
  quit_at(14'000);
  testing::internal::CaptureStderr();
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(menu_seen);
  EXPECT_FALSE(alone_at_title);
  EXPECT_EQ(error_at_title, EWOULDBLOCK);
  EXPECT_FALSE(alone_at_menu);
  EXPECT_EQ(error_at_menu, EWOULDBLOCK);
  EXPECT_TRUE(shared) << "another call plays beside this one";
  EXPECT_TRUE(fs::is_regular_file(dir / "qpool.run"));
  RunLock after;
  EXPECT_TRUE(after.take_alone(dir.path)) << "the lock goes with the call";
}

// A tool that has the folder alone for a second: the call starts once it has let go.
TEST_F(RunLockCall, WaitsForAToolThatHasTheFolderAlone) {
  RunLock tool;
  ASSERT_TRUE(tool.take_alone(dir.path));
  bool title_before_release = true;
  sim.machine.clock().at(900, [&] { title_before_release = shows("p r e s e n t s"); });
  sim.machine.clock().at(1'000, [&] { tool.release(); });
  bool alone = true;
  int error = 0;
  try_alone_at(3'000, alone, error);
  quit_at(15'000);
  testing::internal::CaptureStderr();
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(title_before_release);
  EXPECT_FALSE(alone) << "the call holds its share once the tool has let go";
  EXPECT_TRUE(menu_seen);
}

// A tool that keeps the folder (a new season stopped halfway): after five seconds the call ends,
// having read and written nothing, so that the season is never moved away under a call.
TEST_F(RunLockCall, EndsUnplayedWhenAToolKeepsTheFolderPastFiveSeconds) {
  RunLock tool;
  ASSERT_TRUE(tool.take_alone(dir.path));
  const auto before = files();
  quit_at(19'000);
  testing::internal::CaptureStderr();
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "qpool: the run lock " + (dir / "qpool.run").string() +
                " was held alone by another program (qpoolctl new-season) for 5 s; the call "
                "ends\n");
  EXPECT_FALSE(menu_seen);
  EXPECT_GE(sim.machine.clock().now_ms(), 5'000u);
  EXPECT_EQ(files(), before);
}

// A run file that cannot be made (here a link, which is never followed): the call plays.
TEST_F(RunLockCall, AFolderWhereTheRunFileCannotBeMadeStillPlays) {
  fs::create_symlink(dir / "elsewhere", dir / "qpool.run");
  quit_at(14'000);
  testing::internal::CaptureStderr();
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "qpool: the run lock " + (dir / "qpool.run").string() +
                " cannot be had (Too many levels of symbolic links); the call plays, unseen by "
                "qpoolctl new-season\n");
  EXPECT_TRUE(menu_seen);
  EXPECT_FALSE(fs::exists(dir / "elsewhere"));
}

}  // namespace
}  // namespace qpool::test
