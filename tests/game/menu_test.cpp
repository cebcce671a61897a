// The main menu: its two layouts as the caller sees them, its keys, the notices that replace it,
// and the loop that never nests however many choices a call makes.
#include <malloc.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "door/sysop/sysop_keys.hpp"
#include "game/menu.hpp"
#include "pc/bios_keys.hpp"
#include "screen_fixture.hpp"
#include "sim/sim_clock.hpp"

namespace qpool::test {
namespace {

std::size_t count_of(const std::string& text, std::string_view needle) {
  std::size_t n = 0;
  for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

constexpr std::string_view kPlainTitle = "M A I N     M E N U";

// A caller at the menu of a pool whose season is over, in period 1, with no pool files yet: every
// option then shows a screen of its own without asking for anything.
class MainMenu : public ::testing::Test {
 protected:
  explicit MainMenu(bool colour = true) : c(colour, dir.path) {
    c.sim.machine.clock().set_idle_limit_ms(60'000);
    c.sim.door.caller.user_name = "JO SMITH";
    PoolConfig& config = c.session.config;
    config.status_line = "C\n";
    config.period_text = "1\n";
    config.updater_line = "POOL KEEPER\n";
    config.sport_line = "F\n";
    config.current_period = 1;
    config.season_over = true;
    c.session.player.OLDUSER = "0.usr";
  }

  // Runs the menu until the program ends (its code) or the caller stops typing (-1).
  int run_menu() {
    try {
      ENTER_MAIN_MENU(c.session);
    } catch (const ProgramEnd& end) {
      return end.code;
    } catch (const sim::SimIdleLimit&) {
    }
    return -1;
  }

  TempDir dir;
  CallerScreen c;
};

TEST_F(MainMenu, ColourLayoutAsTheCallerSeesIt) {
  EXPECT_EQ(run_menu(), -1);
  const auto vt = c.screen();
  EXPECT_TRUE(vt->matches_file(expected_screen("main_menu_colour")));
  EXPECT_EQ(vt->cursor(), std::make_pair(24, 80));
}

class PlainMainMenu : public MainMenu {
 protected:
  PlainMainMenu() : MainMenu(false) {}
};

TEST_F(PlainMainMenu, PlainLayoutAsTheCallerSeesItStillEndingInTheCorner) {
  EXPECT_EQ(run_menu(), -1);
  const auto vt = c.screen();
  EXPECT_TRUE(vt->matches_file(expected_screen("main_menu_plain")));
  EXPECT_EQ(vt->cursor(), std::make_pair(24, 80));
  EXPECT_EQ(c.fossil.sent.find("\x1b[0;"), std::string::npos);
}

// Every cell of the colour layout's box lines, fillers and shadow gets its own cursor move.
TEST_F(MainMenu, ColourLayoutSendsEachCellOfARunToItsOwnPlace) {
  run_menu();
  const std::string& sent = c.fossil.sent;
  for (int col = 21; col <= 59; ++col) {
    for (int row : {7, 8, 17}) {
      EXPECT_NE(sent.find("\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H"),
                std::string::npos)
          << row << "," << col;
    }
  }
  EXPECT_NE(sent.find("\x1b[16;57H\xDF"), std::string::npos);
  EXPECT_NE(sent.find("\x1b[17;18H  \x1b[17;20H"), std::string::npos);
}

struct KeyCase {
  const char* keys;
  std::string_view shows;  // a text only the chosen feature sends
};

class MenuKey : public MainMenu, public ::testing::WithParamInterface<KeyCase> {};

// The lower-case keys act like their capitals; after the feature the menu is drawn again.
TEST_P(MenuKey, RunsItsFeatureThenDrawsTheMenuAgain) {
  c.fossil.type(GetParam().keys);
  EXPECT_EQ(run_menu(), -1);
  const std::string& sent = c.fossil.sent;
  const auto feature = sent.find(GetParam().shows);
  ASSERT_NE(feature, std::string::npos);
  EXPECT_EQ(count_of(sent.substr(0, feature), "M A I N     M E N U"), 1u);
  EXPECT_EQ(count_of(sent.substr(feature), "M A I N     M E N U"), 1u);
  EXPECT_EQ(c.session.last_key, ' ');
}

INSTANTIATE_TEST_SUITE_P(UpperAndLowerCase, MenuKey,
                         ::testing::Values(KeyCase{"I  ", "Instructions for QUORVANDALE POOLS"},
                                           KeyCase{"i  ", "Instructions for QUORVANDALE POOLS"},
                                           KeyCase{"M", "The season has ended!"},
                                           KeyCase{"m", "The season has ended!"},
                                           KeyCase{"R", "There is no previous period to review!"},
                                           KeyCase{"r", "There is no previous period to review!"},
                                           KeyCase{"T", "There are no Top Picks yet!"},
                                           KeyCase{"t", "There are no Top Picks yet!"}),
                         [](const auto& info) {
                           return std::string(1, info.param.keys[0]) +
                                  (info.param.keys[0] > 'Z' ? "_lower" : "");
                         });

class QuitKey : public MainMenu, public ::testing::WithParamInterface<const char*> {};

// A new caller who quits without picks gets a player file holding the name alone.
TEST_P(QuitKey, StoresThePicksAndEndsThroughTheFarewellWithCodeZero) {
  c.fossil.type(GetParam());
  EXPECT_EQ(run_menu(), 0);
  EXPECT_NE(c.fossil.sent.find("Thanks for playing"), std::string::npos);
  std::ifstream file(dir.path / "0.usr", std::ios::binary);
  const std::string saved((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(saved, "JO SMITH\r\n");
}

INSTANTIATE_TEST_SUITE_P(UpperAndLowerCase, QuitKey, ::testing::Values("Q", "q"),
                         [](const auto& info) { return std::string(info.param); });

// Keys that choose nothing change nothing on the screen: no byte is sent until a real choice.
TEST_F(MainMenu, KeysThatChooseNothingAreIgnoredWithoutARedraw) {
  c.sim.machine.clock().at(1000, [&] {
    c.fossil.type("X5 \r\x1bZ?");
    c.sim.machine.press(0x3B00);  // a local function key the sysop keys did not take
  });
  std::size_t after_draw = 0;
  c.sim.machine.clock().at(500, [&] { after_draw = c.fossil.sent.size(); });
  std::size_t after_keys = 0;
  c.sim.machine.clock().at(3000, [&] {
    after_keys = c.fossil.sent.size();
    c.fossil.type("T");
  });
  EXPECT_EQ(run_menu(), -1);
  EXPECT_GT(after_draw, 0u);
  EXPECT_EQ(after_keys, after_draw);
  EXPECT_NE(c.fossil.sent.find("There are no Top Picks yet!"), std::string::npos);
}

struct StatusCase {
  const char* status;
  int code;
  std::string_view shows;
};

class MenuEntry : public MainMenu, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(MenuEntry, ALockedPoolOrOneAwaitingResultsShowsItsNoticeInstead) {
  c.session.config.status_line = GetParam().status;
  EXPECT_EQ(run_menu(), GetParam().code);
  EXPECT_NE(c.fossil.sent.find(GetParam().shows), std::string::npos);
}

// A lower-case w or l is any other letter: the pool is open.
INSTANTIATE_TEST_SUITE_P(ByStatus, MenuEntry,
                         ::testing::Values(StatusCase{"L\n", 0, "This door is currently LOCKED."},
                                           StatusCase{"W\n", 0, "currently locked, awaiting"},
                                           StatusCase{"U\n", -1, "T H E   Q U O R V A N D A L E"},
                                           StatusCase{"C\n", -1, "T H E   Q U O R V A N D A L E"},
                                           StatusCase{"w\n", -1, "T H E   Q U O R V A N D A L E"},
                                           StatusCase{"l\n", -1, "T H E   Q U O R V A N D A L E"},
                                           StatusCase{"", -1, "T H E   Q U O R V A N D A L E"}),
                         [](const auto& info) {
                           const char* s = info.param.status;
                           return *s ? std::string(1, s[0]) + (s[0] > 'Z' ? "_lower" : "")
                                     : std::string("empty");
                         });

TEST_F(MainMenu, AnEndedCallEndsTheMenuWithCodeOne) {
  c.sim.machine.clock().at(1000, [&] { c.sim.door.state().call_ended = 1; });
  EXPECT_EQ(run_menu(), 1);
  c.fossil.sent.clear();
  EXPECT_EQ(run_menu(), 1);
  EXPECT_EQ(c.fossil.sent, "");
}

// The sysop's F8 while the menu waits for the caller's choice: the menu gets no key, the program
// ends as for any ended call, and the caller reads the sysop's closing message.
TEST_F(MainMenu, TheSysopsF8EndsTheCallAtTheMenuWithTheSysopsMessage) {
  door::SysopKeys sysop{c.sim.door};
  sysop.attach();
  c.sim.machine.clock().at(5000, [&] { c.sim.machine.press(pc::bios_keys::kF8); });
  EXPECT_EQ(run_menu(), 1);
  EXPECT_EQ(c.sim.door.state().exit_reason, door::EXIT_SYSOP);
  EXPECT_TRUE(c.screen()->matches_file(expected_screen("main_menu_colour")));  // nothing chosen
  c.fossil.sent.clear();
  c.sim.door.door_close();
  EXPECT_NE(c.fossil.sent.find("\r\n\x07Sysop has requested your return to the board..."),
            std::string::npos)
      << c.fossil.sent;
}

// What a key poll of the menu loop sees: how deep the stack is and how much heap is in use. The
// bytes sent are dropped as they go, so that only the program's own memory is measured.
struct Depth {
  std::uintptr_t deepest = UINTPTR_MAX;
  std::uintptr_t shallowest = 0;
  std::size_t heap = 0;
};

TEST_F(MainMenu, HundredsOfChoicesLeaveCallDepthAndMemoryWhereTheFirstLeftThem) {
  constexpr int kRounds = 300;
  constexpr std::uint64_t kRoundMs = 5'200;  // the top picks' notice is held 5 seconds
  int polls = 0;
  int round = 0;
  Depth first, later;
  c.sim.door.set_time_check([&] {
    ++polls;
    Depth& d = round <= 1 ? first : later;
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    d.deepest = std::min(d.deepest, here);
    d.shallowest = std::max(d.shallowest, here);
    c.fossil.sent.clear();
    c.sim.machine.console().dos_text.clear();
    d.heap = mallinfo2().uordblks;
  });
  // Each round: the instructions (two pages) and the top picks, then the menu again. Each round
  // schedules the next, so the machine holds the same state at the end of every round.
  auto& clock = c.sim.machine.clock();
  std::function<void()> next_round = [&] {
    if (round < kRounds) {
      ++round;
      c.fossil.type("IxxT");
    }
    clock.at(clock.now_ms() + kRoundMs, next_round);
  };
  clock.at(1, next_round);
  clock.set_idle_limit_ms(kRoundMs * kRounds + 1'000);
  EXPECT_EQ(run_menu(), -1);
  EXPECT_EQ(round, kRounds);
  EXPECT_GT(polls, 4 * kRounds);
  EXPECT_EQ(later.deepest, first.deepest);
  EXPECT_EQ(later.shallowest, first.shallowest);
  EXPECT_EQ(later.heap, first.heap);
}

}  // namespace
}  // namespace qpool::test
