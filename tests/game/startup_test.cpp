// The start-up order of a whole call on the simulated machine, played on the bundled demo pool:
// title, pool load, version screen, then the main menu, or the notice or results update that the
// pool's status calls for.
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "game/entry.hpp"
#include "screen_fixture.hpp"
#include "sim/sim_clock.hpp"

namespace qpool::test {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Line `n` (1-based) of a CR LF file replaced.
void replace_line(const fs::path& path, int n, const std::string& line) {
  std::string text = read_file(path);
  std::size_t start = 0;
  for (int i = 1; i < n; ++i) start = text.find("\r\n", start) + 2;
  text.replace(start, text.find("\r\n", start) - start, line);
  write_file(path, text);
}

// Every pool file of a directory with its bytes (the lock files the nodes share hold nothing).
std::map<std::string, std::string> files_of(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().filename() != "qpool.lck" && entry.path().filename() != "qpool.run")
      files[entry.path().filename().string()] = read_file(entry.path());
  }
  return files;
}

// A local call into a copy of the demo pool. The screen rows a person would read at given times
// are kept as the call goes.
class StartUp : public ::testing::Test {
 protected:
  StartUp() {
    fs::copy(fs::path(QPOOL_SOURCE_DIR) / "examples/demo-pool", dir.path);
    replace_line(dir.path / "GAME.CFG", 2, (dir.path / "DOOR.SYS").string());
    sim.machine.clock().set_idle_limit_ms(120'000);
  }

  // What the local screen shows at `at_ms` (rows 1-23, the caller's part).
  void look_at(std::uint64_t at_ms) {
    sim.machine.clock().at(at_ms, [this, at_ms] {
      std::string rows;
      for (int row = 1; row <= 23; ++row) rows += sim.machine.row_text(row) + "\n";
      seen[at_ms] = rows;
    });
  }
  bool showed(std::uint64_t at_ms, std::string_view text) const {
    return seen.at(at_ms).find(text) != std::string::npos;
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
  std::map<std::uint64_t, std::string> seen;
};

TEST_F(StartUp, TitleThenVersionThenTheMainMenuWhereQuitEndsWithCodeZero) {
  const auto before = files_of(dir.path);
  for (std::uint64_t at : {2'000, 7'000, 14'000}) look_at(at);
  sim.machine.type_at(14'500, "q");
  sim.machine.type_at(16'000, " ");  // past the pickmasters
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(showed(2'000, "THE NIGHT OWL BBS"));
  EXPECT_TRUE(showed(2'000, "p r e s e n t s"));
  EXPECT_TRUE(showed(7'000, "Version 1.6"));
  EXPECT_TRUE(showed(7'000, "│   │ │F│O│O│T│B│A│L│L│ │   │"));
  EXPECT_TRUE(showed(14'000, "M A I N     M E N U"));
  EXPECT_EQ(files_of(dir.path), before);  // quitting without new picks rewrites the same file
}

TEST_F(StartUp, TheUpdaterOfAPoolAwaitingResultsGoesFromTheVersionScreenToTheUpdate) {
  replace_line(dir.path / "POOL.CFG", 1, "W");
  replace_line(dir.path / "DOOR.SYS", 10, "dana whitlock");
  for (std::uint64_t at : {2'000, 7'000, 14'000}) look_at(at);
  sim.machine.type_at(14'500, "q");
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(showed(2'000, "p r e s e n t s"));
  EXPECT_TRUE(showed(7'000, "Version 1.6"));
  EXPECT_TRUE(showed(14'000, "(1,2,T,U,Q)"));
  EXPECT_EQ(read_file(dir.path / "POOL.CFG"), "W\r\n3\r\nDANA WHITLOCK\r\nF\r\n");
}

struct NoticeCase {
  const char* status;
  const char* caller;
  std::string_view notice;
};

class StartUpNotice : public StartUp, public ::testing::WithParamInterface<NoticeCase> {};

// Both notices come after the version screen, end with code 0 and leave every file as it was.
TEST_P(StartUpNotice, ShowsTheNoticeAfterTheVersionScreenAndTouchesNoFile) {
  replace_line(dir.path / "POOL.CFG", 1, GetParam().status);
  replace_line(dir.path / "DOOR.SYS", 10, GetParam().caller);
  const auto before = files_of(dir.path);
  for (std::uint64_t at : {7'000, 16'000}) look_at(at);
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(showed(7'000, "Version 1.6"));
  EXPECT_TRUE(showed(16'000, GetParam().notice));
  EXPECT_EQ(files_of(dir.path), before);
}

INSTANTIATE_TEST_SUITE_P(
    LockedOrAwaiting, StartUpNotice,
    ::testing::Values(NoticeCase{"L", "DANA WHITLOCK", "This door is currently LOCKED."},
                      NoticeCase{"W", "LEE MARSH", "currently locked, awaiting"},
                      NoticeCase{"W", "DANA", "currently locked, awaiting"}),
    [](const auto& info) { return std::to_string(info.index); });

TEST_F(StartUp, ACallEndedDuringTheTitleEndsWithCodeOneBeforeThePoolIsLoaded) {
  fs::remove(dir.path / "POOL.CFG");  // a load would say so on the screen
  sim.machine.clock().at(2'000, [this] { sim.door.state().call_ended = 1; });
  EXPECT_EQ(run(), 1);
  for (int row = 1; row <= 23; ++row)
    EXPECT_EQ(sim.machine.row_text(row).find("Cannot find POOL.CFG"), std::string::npos);
  EXPECT_FALSE(sim.door.is_open());
}

}  // namespace
}  // namespace qpool::test
