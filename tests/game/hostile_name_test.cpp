// A caller whose BBS name holds control sequences plays a period on the simulated machine, the
// updater scores it, and a second caller looks at the top picks and the pickmasters: the first
// caller's name reaches the pool's files and the second caller's screen with blanks in place of
// its control bytes, never as a sequence that would clear the screen or ring the bell.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/entry.hpp"
#include "sim/sim_clock.hpp"
#include "sim/sim_fossil.hpp"
#include "support/drop_file_text.hpp"
#include "support/sim_door.hpp"
#include "support/temp_dir.hpp"
#include "support/vterm_screen.hpp"

namespace qpool::test {
namespace {

using namespace std::string_literals;

// ESC[2J clears a screen, BEL rings its bell, ESC[5m makes it blink.
const std::string kName = "EVE\x1b[2J\x07\x1b[5mMALLORY"s;
const std::string kShown = "EVE [2J  [5mMALLORY"s;

class HostileName : public ::testing::Test {
 protected:
  HostileName() {
    dir.write("GAME.CFG", "THE QUORVANDALE POOL\r\n" + (dir.path / "DOOR.SYS").string() +
                              "\r\nTHE TEST BBS\r\n\r\n\r\n0\r\n");
    dir.write("POOL.CFG", "U\r\n1\r\nPAT UPDATER\r\nF\r\n");
    dir.write("1.DAT", "Week 1\r\nRAMS,BEARS\r\nCOLTS,JETS\r\n");
    dir.write("2.DAT", "Week 2\r\nLIONS,PACKERS\r\n");
  }

  // One run of the program for the remote caller `name`, who types `keys`; what he received.
  std::string call(const std::string& name, std::string_view keys) {
    dir.write("DOOR.SYS", DoorSys::remote("COM1:", name).text());
    SimDoor sim;
    sim.machine.clock().set_idle_limit_ms(3600'000);
    sim::SimFossil fossil(sim.machine.pc(), 0);
    fossil.type(keys);
    Game game(sim.door, {"qpool", "DOOR.SYS", "PORT:F:1"}, dir.path);
    try {
      EXPECT_EQ(run_program(game), 0) << name;
    } catch (const sim::SimIdleLimit&) {
      ADD_FAILURE() << name << " was left waiting for a key";
    }
    return fossil.sent;
  }

  void await_results() {
    std::string cfg = dir.read("POOL.CFG");
    cfg[0] = 'W';
    dir.write("POOL.CFG", cfg);
  }

  TempDir dir;
};

TEST_F(HostileName, ReachesTheFilesAndAnotherCallersScreenAsBlanks) {
  call(kName, "M12YQ ");
  EXPECT_EQ(dir.read("0.usr"), kShown + "\r\n1-12\r\n");
  await_results();
  call("PAT UPDATER", "12Y");
  EXPECT_EQ(dir.read("top_pick.fil"), kShown + ",1,2,100\r\n");

  // The second caller: the top picks, then the pickmasters as he quits.
  const std::string sent = call("BO BROWN", "T Q ");
  std::size_t shown = 0;
  for (std::size_t at = sent.find("EVE"); at != std::string::npos; at = sent.find("EVE", at + 1)) {
    EXPECT_EQ(sent.substr(at, kShown.size()), kShown) << "at byte " << at;
    ++shown;
  }
  EXPECT_EQ(shown, 2u) << "the top picks and the pickmasters each show the name once";
  EXPECT_EQ(sent.find('\x07'), std::string::npos) << "no bell rang on the second caller's line";
  // The top-picks screen as the second caller sees it when it asks for a key: not cleared by the
  // name, which stands in its row.
  const std::size_t prompt = sent.find("< Press Any Key To Return To The Main Menu >");
  ASSERT_NE(prompt, std::string::npos);
  VtermScreen screen;
  screen.feed_cp437(sent.substr(0, prompt));
  EXPECT_NE(screen.text().find("QUORVANDALE FOOTBALL TOP PICKS"), std::string::npos)
      << screen.text();
  const std::string row =
      std::string(8, ' ') + kShown + std::string(16, ' ') + "1           2           100%\n";
  EXPECT_NE(screen.text().find(row), std::string::npos) << screen.text();
}

}  // namespace
}  // namespace qpool::test
