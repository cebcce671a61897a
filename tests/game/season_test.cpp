// A whole season in one process on the simulated machine: callers make their picks in three runs
// of the program each period, the updater enters the results, and the pool's files on disk end
// exactly as a season leaves them; the last period ends the season with status C.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "disk/text_file.hpp"
#include "game/entry.hpp"
#include "screen_fixture.hpp"
#include "sim/sim_clock.hpp"
#include "support/drop_file_text.hpp"

namespace qpool::test {
namespace {

// DOOR.SYS of a local call (COM0:) for the caller `name`, in the 52-line layout.
std::string door_sys(const std::string& name) { return DoorSys::local(name).text(52, "\n"); }

class Season : public ::testing::Test {
 protected:
  Season() {
    write("GAME.CFG",
          "THE QUORVANDALE POOL\n" + (dir.path / "DOOR.SYS").string() + "\nTHE TEST BBS\n\n\n0\n");
    write("POOL.CFG", "U\n1\nPAT UPDATER\nF\n");
    write("1.DAT", "Week 1\nRAMS,BEARS\nCOLTS,JETS\nEAGLES,GIANTS\n");
    write("2.DAT", "Week 2\nLIONS,PACKERS\nBILLS,DOLPHINS\n");
  }

  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir.path / name, std::ios::binary) << disk::to_dos_text(text);
  }
  std::string read(const std::string& name) const {
    std::ifstream in(dir.path / name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  // The sysop closes the period for picks.
  void await_results() {
    std::string cfg = read("POOL.CFG");
    cfg[0] = 'W';
    std::ofstream(dir.path / "POOL.CFG", std::ios::binary) << cfg;
  }

  // One run of the program for the caller `name`, who types `keys` on the local keyboard.
  int call(const std::string& name, std::string_view keys) {
    write("DOOR.SYS", door_sys(name));
    SimDoor sim;
    sim.machine.clock().set_idle_limit_ms(3600'000);
    sim.machine.type(keys);
    Game game(sim.door, {"qpool"}, dir.path);
    try {
      return run_program(game);
    } catch (const sim::SimIdleLimit&) {
      ADD_FAILURE() << name << " was left waiting for a key";
      return -2;
    }
  }

  TempDir dir;
};

TEST_F(Season, IsPlayedScoredAndEnded) {
  // Period 1: three callers pick; none has a player file yet.
  EXPECT_EQ(call("AL JONES", "M121YQ"), 0);
  EXPECT_EQ(call("BO BROWN", "M122\rQ"), 0);
  EXPECT_EQ(call("CY GREEN", "M111N2T1YQ"), 0);
  await_results();
  EXPECT_EQ(call("AL JONES", ""), 0);  // turned away while the period awaits its results
  EXPECT_EQ(call("pat updater", "12TY"), 0);
  EXPECT_EQ(read("POOL.CFG"), "U\r\n2\r\nPAT UPDATER\r\nF\r\n");

  // Period 2: a review of period 1 on the way, the pickmasters at every quit.
  EXPECT_EQ(call("AL JONES",
                 "R1\r M12Y"
                 "Q "),
            0);
  EXPECT_EQ(call("BO BROWN", "T Q "), 0);  // top picks, then quits without picking
  EXPECT_EQ(call("CY GREEN", "M21YQ "), 0);
  await_results();
  EXPECT_EQ(call("PAT UPDATER", "1uY"), 0);  // no 3.DAT: the season is complete

  EXPECT_EQ(read("POOL.CFG"), "C\r\n3\r\nPAT UPDATER\r\nF\r\n");
  EXPECT_EQ(read("win.fil"), "1-12T\r\n2-1U\r\n");
  EXPECT_EQ(read("top_pick.fil"), "AL JONES,1,2,66\r\nBO BROWN,1,2,66\r\nAL JONES,2,1,50\r\n");
  EXPECT_EQ(read("0.usr"), "AL JONES\r\n1-121\r\n2-12\r\n");
  EXPECT_EQ(read("1.usr"), "BO BROWN\r\n1-122\r\n");
  EXPECT_EQ(read("2.usr"), "CY GREEN\r\n1-2T1\r\n2-21\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir.path / "hold.fil"));

  // After the season: picks are closed, and nothing changes.
  EXPECT_EQ(call("CY GREEN",
                 "M"
                 "Q "),
            0);
  EXPECT_EQ(read("2.usr"), "CY GREEN\r\n1-2T1\r\n2-21\r\n");
  EXPECT_EQ(read("POOL.CFG"), "C\r\n3\r\nPAT UPDATER\r\nF\r\n");
}

}  // namespace
}  // namespace qpool::test
