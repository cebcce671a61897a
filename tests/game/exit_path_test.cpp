// The one way out of the program: run_program on a pool in a scratch directory, with the caller on
// the simulated FOSSIL line. door_close is seen by its closing message, which the caller receives
// (and the local screen shows) once per close. What the start-up shows between the opening and
// the closing of the door is not looked at.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/entry.hpp"
#include "pool/program_end.hpp"
#include "support/drop_file_text.hpp"
#include "support/pcboard_bytes.hpp"
#include "support/sim_door.hpp"
#include "support/temp_dir.hpp"

namespace qpool {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kNormalClose = "Returning to system, Please wait...";
constexpr std::string_view kSysopClose = "Sysop has requested your return to the board...";

std::size_t count(std::string_view text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string_view::npos;
       at = text.find(what, at + 1)) {
    ++n;
  }
  return n;
}

// DOOR.SYS of a remote caller on COM1 with colour, as the BBS writes it.
std::string door_sys() { return test::DoorSys::remote("COM1:", "JOHN CALLER").text(20); }

class ExitPath : public ::testing::Test {
 protected:
  ExitPath() {
    // Mode 2: the game reads DOOR.SYS itself, so door_open needs no drop-file reader.
    dir.write("GAME.CFG", "THE QUORVANDALE POOL\r\nDOOR.SYS\r\nTEST BBS\r\n\r\n\r\n2\r\n");
    dir.write("DOOR.SYS", door_sys());
    // A locked pool ends after its notice with code 0, whatever comes before it.
    dir.write("POOL.CFG", "L\r\n1\r\nSYSOP\r\nF\r\n");
  }

  int run(std::string port_option = "PORT:F:1") {
    std::vector<std::string> args{"qpool", "DOOR.SYS"};
    if (!port_option.empty()) args.push_back(port_option);
    game = std::make_unique<Game>(sim.door, args, dir.path);
    return run_program(*game);
  }
  // Something happens to the call at the first wait after the door opened.
  void at_first_wait(std::function<void()> event) { sim.machine.clock().at(1, std::move(event)); }
  bool screen_shows(std::string_view text) {
    for (int r = 1; r <= 25; ++r) {
      if (sim.machine.row_text(r).find(text) != std::string::npos) return true;
    }
    return false;
  }
  void expect_closed_once(std::string_view message) {
    EXPECT_EQ(count(fossil.sent, message), 1U) << fossil.sent;
    EXPECT_EQ(game->door_closed, 1);
    EXPECT_FALSE(sim.door.is_open());
    EXPECT_FALSE(sim.door.screen().hooks_installed());
  }
  void expect_never_closed() {
    EXPECT_EQ(count(fossil.sent, kNormalClose), 0U);
    EXPECT_FALSE(screen_shows(kNormalClose));
    EXPECT_EQ(game->door_is_open, 0);
    EXPECT_EQ(game->door_closed, 0);
  }

  test::TempDir dir;
  test::SimDoor sim;
  sim::SimFossil fossil{sim.machine.pc(), 0};
  std::unique_ptr<Game> game;
};

TEST_F(ExitPath, ANormalEndClosesTheDoorOnceWithCodeZero) {
  EXPECT_EQ(run(), 0);
  expect_closed_once(kNormalClose);
  EXPECT_EQ(game->door_is_open, 1);
}

TEST_F(ExitPath, AnEndedCallClosesTheDoorOnceWithCodeOne) {
  at_first_wait([this] {
    sim.door.state().call_ended = 1;
    sim.door.state().exit_reason = door::EXIT_SYSOP;
  });
  EXPECT_EQ(run(), 1);
  expect_closed_once(kSysopClose);
  EXPECT_EQ(count(fossil.sent, kNormalClose), 0U);
  EXPECT_FALSE(fs::exists(dir / "1.usr")) << "the pool is not loaded after the call ended";
}

TEST_F(ExitPath, AnErrorClosesTheDoorOnceWithCodeOne) {
  at_first_wait([] { throw std::runtime_error("the disk went away"); });
  EXPECT_EQ(run(), 1);
  expect_closed_once(kNormalClose);
}

// The line's driver fails while the door closes: the run ends with code 1, not with an abort.
TEST_F(ExitPath, AnErrorWhileClosingEndsWithCodeOne) {
  const pc::Handler driver = sim.machine.pc().dos_get_vector(pc::Pc::kSerialVector);
  sim.machine.pc().dos_set_vector(pc::Pc::kSerialVector, [driver](pc::Regs& r) {
    if (r.ah() == pc::fossil::kDrainOutput) throw std::runtime_error("the line's driver failed");
    driver(r);
  });
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(count(fossil.sent, kNormalClose), 1U);
}

TEST_F(ExitPath, ALostLineClosesTheDoorOnceOnTheLocalScreen) {
  at_first_wait([this] {
    sim.door.state().remote_down = 1;
    sim.door.state().call_ended = 1;
  });
  EXPECT_EQ(run(), 1);
  EXPECT_TRUE(screen_shows("CARRIER LOST!!"));
  EXPECT_EQ(count(fossil.sent, "CARRIER LOST"), 0U);
  EXPECT_EQ(game->door_closed, 1);
  EXPECT_FALSE(sim.door.is_open());
}

// A pool whose season is over: the caller reaches the main menu and the door waits there.
void write_menu_pool(const test::TempDir& dir) {
  dir.write("POOL.CFG", "C\r\n1\r\nSYSOP\r\nF\r\n");
}

TEST_F(ExitPath, ACallerWhoStopsTypingIsDisconnectedAtTheSixthIdleMinute) {
  write_menu_pool(dir);
  sim.machine.clock().set_idle_limit_ms(3600'000);
  EXPECT_EQ(run(), 1);
  expect_closed_once(
      "\r\n\x07"
      "Automatic disconnect, Keyboard Timeout!");
  EXPECT_TRUE(screen_shows("Automatic disconnect, Keyboard Timeout!"));
  // Six tick-minutes of 1121 ticks from the open, at the start of the call.
  const std::uint64_t six_minutes = pc::Pit8254::tick_time_ms(6 * 1121);
  EXPECT_GE(sim.machine.clock().now_ms(), six_minutes);
  EXPECT_LT(sim.machine.clock().now_ms(), six_minutes + 1000);
}

TEST_F(ExitPath, ALostCarrierEndsTheCallAndTakesTheModemOffHook) {
  write_menu_pool(dir);
  at_first_wait([this] { fossil.set_carrier(false); });
  EXPECT_EQ(run(), 1);
  EXPECT_TRUE(screen_shows("CARRIER LOST!!"));
  EXPECT_EQ(count(fossil.sent, "CARRIER LOST"), 0U);
  const std::string_view sent = fossil.sent;
  EXPECT_TRUE(sent.ends_with("ATH1\r")) << sent;
  EXPECT_TRUE(fossil.dtr);
  // Ten samples about half a second apart, then DTR down for 2 s and 1 s before the command.
  EXPECT_GE(sim.machine.clock().now_ms(), 4900U + 3000U);
  EXPECT_LT(sim.machine.clock().now_ms(), 6000U + 3000U);
}

struct FailedOpen {
  const char* name;
  std::string game_cfg;  // empty: the fixture's
  std::string port_option;
};

TEST_F(ExitPath, AFailedOpenEndsWithCodeOneAndNoClose) {
  const FailedOpen cases[] = {
      {"no FOSSIL on port 2", "", "PORT:F:2"},
      {"a PORT option of one field", "", "PORT:3F8"},
      {"an IRQ of 8 or more", "", "PORT:3F8:9"},
      {"a drop file of no known name", "T\r\n/no/such/USERS.DAT\r\nB\r\n\r\n\r\n0\r\n", ""},
      {"a missing drop file", "T\r\n/no/such/dir/DOOR.SYS\r\nB\r\n\r\n\r\n0\r\n", ""},
  };
  for (const FailedOpen& c : cases) {
    SCOPED_TRACE(c.name);
    test::SimDoor fresh;
    sim::SimFossil line(fresh.machine.pc(), 0);
    if (!c.game_cfg.empty()) dir.write("GAME.CFG", c.game_cfg);
    Game failed(fresh.door, {"qpool", "DOOR.SYS", c.port_option}, dir.path);
    EXPECT_EQ(run_program(failed), 1);
    EXPECT_EQ(failed.door_is_open, 0);
    EXPECT_EQ(failed.door_closed, 0);
    EXPECT_EQ(count(line.sent, kNormalClose), 0U);
    EXPECT_EQ(line.sent, "");  // the caller is told nothing
    EXPECT_NE(fresh.machine.console().dos_text.find("Cannot open the door with drop file"),
              std::string::npos);  // the sysop is
    EXPECT_FALSE(fresh.door.is_open());
    for (int r = 1; r <= 25; ++r) {
      EXPECT_EQ(fresh.machine.row_text(r).find(kNormalClose), std::string::npos);
    }
  }
}

// A PCBoard caller plays like any other, and at the close the door writes PCBOARD.SYS back for
// the BBS and lets go of it.
TEST_F(ExitPath, APcboardSysCallEndsWithTheFileWrittenBackAndReleased) {
  const std::string drop_file = (dir / "PCBOARD.SYS").string();
  const std::string bytes = test::PcboardSys::newer().file();
  dir.write("PCBOARD.SYS", bytes);
  dir.write("GAME.CFG", "THE QUORVANDALE POOL\r\n" + drop_file + "\r\nTEST BBS\r\n\r\n\r\n0\r\n");
  EXPECT_EQ(run(), 0);
  expect_closed_once(kNormalClose);
  EXPECT_EQ(sim.door.caller.user_name, "JOHN SMITH ");
  EXPECT_EQ(dir.read("PCBOARD.SYS"), bytes);
  test::SimDoor next_program;
  std::string again = drop_file;
  EXPECT_EQ(next_program.door.door_open(again), door::DOOR_OK);
  next_program.door.door_close();
}

// A PCBOARD.SYS that names no caller: the sysop is told the drop file's result, the caller
// nothing.
TEST_F(ExitPath, APcboardSysWithoutACallerIsRefused) {
  const std::string drop_file = (dir / "PCBOARD.SYS").string();
  dir.write("PCBOARD.SYS", std::string(128, ' '));
  dir.write("GAME.CFG", "THE QUORVANDALE POOL\r\n" + drop_file + "\r\nTEST BBS\r\n\r\n\r\n0\r\n");
  EXPECT_EQ(run(), 1);
  expect_never_closed();
  EXPECT_EQ(fossil.sent, "");
  const std::string& shown = sim.machine.console().dos_text;
  EXPECT_NE(shown.find("Cannot open the door with drop file " + drop_file +
                       " (result 2) - Program Aborting\r\n"),
            std::string::npos)
      << shown;
}

TEST_F(ExitPath, AMissingPoolFileAfterTheOpenClosesTheDoorOnceWithCodeOne) {
  fs::remove(dir / "POOL.CFG");
  EXPECT_EQ(run(), 1);
  expect_closed_once(kNormalClose);
  EXPECT_NE(fossil.sent.find("Cannot find POOL.CFG - Program Aborting"), std::string::npos);
}

TEST_F(ExitPath, AMissingSettingsFileEndsBeforeTheOpenWithCodeOneAndNoClose) {
  for (const char* file : {"GAME.CFG", "DOOR.SYS"}) {
    SCOPED_TRACE(file);
    test::SimDoor fresh;
    sim::SimFossil line(fresh.machine.pc(), 0);
    fs::remove(dir / file);
    Game failed(fresh.door, {"qpool", "DOOR.SYS", "PORT:F:1"}, dir.path);
    EXPECT_EQ(run_program(failed), 1);
    EXPECT_EQ(failed.door_is_open, 0);
    EXPECT_EQ(failed.door_closed, 0);
    EXPECT_EQ(line.sent, "") << "the caller sees nothing before the door is open";
    const std::string message = "Cannot find " + std::string(file) + " - Program Aborting";
    EXPECT_NE(fresh.machine.console().dos_text.find(message), std::string::npos);
    dir.write("GAME.CFG", "THE QUORVANDALE POOL\r\nDOOR.SYS\r\nTEST BBS\r\n\r\n\r\n2\r\n");
  }
}

TEST_F(ExitPath, ACallEndedBeforeTheStartEndsWithCodeOneAndNoClose) {
  sim.door.state().call_ended = 1;
  EXPECT_EQ(run(), 1);
  expect_never_closed();
}

TEST_F(ExitPath, CloseAtExitClosesOnlyAnOpenDoorAndOnlyOnce) {
  Game never_opened(sim.door, {"qpool"}, dir.path);
  CLOSE_AT_EXIT(never_opened);
  EXPECT_EQ(never_opened.door_closed, 0);
  EXPECT_EQ(count(fossil.sent, kNormalClose), 0U);

  EXPECT_EQ(run(), 0);
  CLOSE_AT_EXIT(*game);
  CLOSE_AT_EXIT(*game);
  expect_closed_once(kNormalClose);
}

}  // namespace
}  // namespace qpool
