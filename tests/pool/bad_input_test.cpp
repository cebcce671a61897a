// Files that break every rule: a line of 1 MB, binary bytes, no line ends, cut short.
#include <gtest/gtest.h>

#include "pool_fixture.hpp"

namespace qpool {
namespace {

using test::exit_code_of;
using test::PoolTest;

const std::string kMegabyteLine(1 << 20, 'M');
const std::string kBinary("\x00\xff\x1b[2J\r\r\n\x80\x9f-\x00", 13);

class BadInput : public PoolTest, public testing::WithParamInterface<std::string> {};

TEST_P(BadInput, EveryReaderCopesAndOnlyThePoolsFilesAreWritten) {
  const std::string& bad = GetParam();
  dir.write("POOL.CFG", "U\r\n1" + bad);
  dir.write("1.DAT", "T\r\nA,B\r\n" + bad);
  dir.write("0.usr", bad + "\r\n1-1\r\n" + bad);
  dir.write("1.usr", "ME\r\n" + bad + "\r\n1-2");
  dir.write("win.fil", bad);
  caller("ME");
  exit_code_of([&] { READ_POOL_CFG(s); });
  s.config.current_period = 1;
  exit_code_of([&] { TEAMLOAD(s); });
  exit_code_of([&] { IS_PLAYER_NEW(s); });
  EXPECT_EQ(s.player.OLDUSER, "1.usr");
  EXPECT_EQ(s.player.pick_line, "1-2");
  exit_code_of([&] { GET_WIN(s); });
  exit_code_of([&] { SAVEPICKS(s); });
  EXPECT_EQ(dir.read("1.usr"), "ME\r\n" + bad + "\r\n1-2");  // unchanged: nothing to change
  s.result_line = "1-2\n";
  s.schedule.game_count = 1;
  exit_code_of([&] { BEST_SCORE(s); });
  EXPECT_EQ(dir.read("top_pick.fil"), "ME,1,1,100\r\n");
  for (const auto& entry : std::filesystem::directory_iterator(dir.path)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "POOL.CFG" || name == "1.DAT" || name.ends_with(".usr") ||
                name == "win.fil" || name == "top_pick.fil" || name == "qpool.lck" ||
                name == "error.fil")
        << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, BadInput,
                         testing::Values(kMegabyteLine, kBinary, std::string("\r")));

}  // namespace
}  // namespace qpool
