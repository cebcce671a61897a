// Files that break every rule: a line of 1 MB, binary bytes, no line ends, cut short.
#include <gtest/gtest.h>

#include "pool_fixture.hpp"

namespace qpool {
namespace {

using test::exit_code_of;
using test::PoolTest;

const std::string kMegabyteLine(1 << 20, 'M');
// The length is given because the text begins with a zero byte, where a plain C string would end
// at once.
const std::string kBinary("\x00\xff\x1b[2J\r\r\n\x80\x9f-\x00", 13);

class BadInput : public PoolTest, public testing::WithParamInterface<std::string> {};

// The bad bytes stand at the end of a number, as a game, as a player's name, between a player's
// lines and as the whole of win.fil. Each call goes through exit_code_of, so a reader that ends
// the program does not stop the next one from being tried.
TEST_P(BadInput, EveryReaderCopesAndOnlyThePoolsFilesAreWritten) {
  const std::string& bad = GetParam();
  dir.write("POOL.CFG", "U\r\n1" + bad);
  dir.write("1.DAT", "T\r\nA,B\r\n" + bad);
  dir.write("0.usr", bad + "\r\n1-1\r\n" + bad);
  dir.write("1.usr", "ME\r\n" + bad + "\r\n1-2");
  dir.write("win.fil", bad);
  caller("ME");
  exit_code_of([&] { READ_POOL_CFG(s); });
  // Set by hand, as the period read from the damaged POOL.CFG cannot be relied on for the steps
  // below.
  s.config.current_period = 1;
  exit_code_of([&] { TEAMLOAD(s); });
  exit_code_of([&] { IS_PLAYER_NEW(s); });
  EXPECT_EQ(s.player.OLDUSER, "1.usr");
  EXPECT_EQ(s.player.pick_line, "1-2");
  exit_code_of([&] { GET_WIN(s); });
  exit_code_of([&] { SAVEPICKS(s); });
  EXPECT_EQ(dir.read("1.usr"), "ME\r\n" + bad + "\r\n1-2");  // unchanged: nothing to change
  // One game with result 2: the caller's 1-2 is right, 1 of 1 or 100 percent, while the 1-1 in
  // 0.usr is wrong and must not be listed.
  s.result_line = "1-2\n";
  s.schedule.game_count = 1;
  exit_code_of([&] { BEST_SCORE(s); });
  EXPECT_EQ(dir.read("top_pick.fil"), "ME,1,1,100\r\n");
  // Catches a file created under a name made from bad input, as well as a work file left behind.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "POOL.CFG" || name == "1.DAT" || name.ends_with(".usr") ||
                name == "win.fil" || name == "top_pick.fil" || name == "qpool.lck" ||
                name == "qpool.jnl" || name == "error.fil")
        << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, BadInput,
                         testing::Values(kMegabyteLine, kBinary, std::string("\r")));

// A pool file that is there but cannot be read (here a directory of its name) is the file error of
// its reader, never an empty file.
class UnreadableFile : public PoolTest {};

TEST_F(UnreadableFile, IsTheFileErrorOfItsReader) {
  struct Case {
    const char* name;
    void (*reader)(Session&);
    FileError code;
  };
  // Three readers meet the same unreadable 0.usr, and each must report its own code, so the code
  // tells which step failed.
  const Case cases[] = {
      {"POOL.CFG", [](Session& s) { READ_POOL_CFG(s); }, FileError::READ_POOL_CFG},
      {"4.DAT", TEAMLOAD, FileError::TEAMLOAD},
      {"WIN.FIL", GET_WIN, FileError::GET_WIN},
      {"0.usr", IS_PLAYER_NEW, FileError::IS_PLAYER_NEW},
      {"0.usr", GET_PICK, FileError::GET_PICK},
      {"0.usr", BEST_SCORE, FileError::BEST_SCORE},
  };
  for (const Case& c : cases) {
    std::filesystem::create_directory(dir.path / c.name);
    // The error file of the case before must go, or its code could be taken for this one.
    std::filesystem::remove(dir.path / "error.fil");
    s.config.current_period = 4;
    s.player.OLDUSER = "0.usr";
    s.player.player_is_new = 'N';
    s.result_line = "4-1\n";
    EXPECT_EQ(exit_code_of([&] { c.reader(s); }), 1) << c.name;
    EXPECT_EQ(error_code_written(), static_cast<int>(c.code)) << c.name;
    // The program ended in the middle of a reader, and the lock must not stay held after that.
    EXPECT_FALSE(s.lock.held()) << c.name;
    // The name is freed again, so that the next case meets no unreadable file but its own.
    std::filesystem::remove(dir.path / c.name);
  }
}

}  // namespace
}  // namespace qpool
