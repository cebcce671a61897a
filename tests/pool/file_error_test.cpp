// The report of a game file that cannot be opened: the screen lines, ERROR.FIL, the pause, the
// exit.
#include "pool/file_error.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "pool/program_end.hpp"
#include "support/program_exit.hpp"
#include "support/sim_door.hpp"
#include "support/temp_dir.hpp"

namespace qpool {
namespace {

namespace fs = std::filesystem;

// The CR LF belongs to the expected text because the tests compare all that was sent, byte for
// byte. The screen clear before it is not part of this constant, so each comparison adds it in
// front.
constexpr std::string_view kScreenLine =
    "DOOR FILE ERROR - Read ERROR.FIL to identify problem area\r\n";

class FileErrorTest : public ::testing::Test {
 protected:
  // The pause is measured on the simulated machine's clock, which lets the tests demand exactly
  // 5000 ms and, for an ended call, no time at all.
  std::uint64_t now_ms() { return sim.machine.clock().now_ms(); }

  test::TempDir dir;
  test::SimDoor sim;
};

TEST_F(FileErrorTest, EachCodeWritesItsOneLineToErrorFil) {
  struct Case {
    std::uint16_t code;
    std::string text;
  };
  // The codes are raw numbers so that values without a text of their own can be tried too: 0, 17
  // and 0xFFFF all fall to "Undefined File Error", while 100 lies outside the run from 1 to 16 and
  // still has its own line.
  const Case cases[] = {
      {1, "Cannot read GAME.CFG file from READ_GAME_CFG function in MAIN"},
      {2, "Cannot read TOP_PICK.FIL file from GET_PICKMASTERS function in PMASTER"},
      {3, "Cannot read TOP_PICK.FIL file from TOP_SCORE function in TOPPICKS"},
      {4, "Cannot read POOL.CFG file from READ_POOL_CFG function in GAMEREAD"},
      {5, "Cannot read OLDUSER file from IS_PLAYER_NEW function in GAMEREAD"},
      {6, "Cannot read PERIOD_STRING file from TEAMLOAD function in GAMEREAD"},
      {7, "Cannot read OLDUSER file from GET_PICK function in GAMEREAD"},
      {8, "Cannot read WIN.FIL file from GET_WIN function in GAMEREAD"},
      {9, "Cannot read OLDUSER file from BEST_SCORE function in GAMEREAD"},
      {10, "Cannot read OLDUSER file from SAVEPICKS function in GAMESAVE"},
      {11, "Cannot read OLDUSER file from BUILD_STRING function in GAMESAVE"},
      {12, "Cannot write POOL.CFG file from SAVE_CONFIG function in GAMESAVE"},
      {13, "Cannot write OLDUSER file from SAVEPICKS function in GAMESAVE"},
      {14, "Cannot write HOLD.FIL file from SAVEPICKS function in GAMESAVE"},
      {15, "Cannot write TOP_PICK.FIL file from SAVE_BEST function in GAMESAVE"},
      {16, "Cannot write WIN.FIL file from SAVE_WINDATA function in GAMESAVE"},
      {0, "Undefined File Error"},
      {17, "Undefined File Error"},
      {0xFFFF, "Undefined File Error"},
      {100, "Cannot read DOOR.SYS file from READ_DOOR_SYS function in MAIN"},
  };
  for (const Case& c : cases) {
    // Each report ends the program, which exit_code_of hands back as 1, so every case starts with
    // a new door. The directory is shared on purpose: error.fil still holds the line of the case
    // before, and comparing the whole file shows that a report replaces it and does not append.
    test::SimDoor fresh;
    EXPECT_EQ(
        test::exit_code_of([&] { REPORT_FILE_ERROR(fresh.door, FileError{c.code}, dir.path); }), 1)
        << c.code;
    EXPECT_EQ(dir.read("error.fil"), c.text + "\r\n") << c.code;
  }
}

TEST_F(FileErrorTest, AnExistingErrorFilIsEmptiedFirstWhateverItsCase) {
  std::ofstream(dir / "ERROR.FIL") << "an old report\r\nand another line\r\nand more\r\n";
  EXPECT_EQ(
      test::exit_code_of([&] { REPORT_FILE_ERROR(sim.door, FileError::SAVE_CONFIG, dir.path); }),
      1);
  EXPECT_EQ(dir.read("ERROR.FIL"),
            "Cannot write POOL.CFG file from SAVE_CONFIG function in GAMESAVE\r\n");
  // One entry in the directory means the report went into the existing ERROR.FIL; a second file
  // spelled error.fil beside it would make the count 2.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);
}

TEST_F(FileErrorTest, WithTheDoorOpenTheCallerSeesTheLineAndTheDoorPausesFiveSeconds) {
  sim::SimFossil& fossil = sim.open_remote(false);
  sim.machine.type("x");  // typed during the pause: left for whoever reads next
  const std::uint64_t start = now_ms();
  EXPECT_EQ(
      test::exit_code_of([&] { REPORT_FILE_ERROR(sim.door, FileError::READ_POOL_CFG, dir.path); }),
      1);
  EXPECT_EQ(now_ms() - start, 5000u);
  EXPECT_EQ(fossil.take_sent(), "\x1b[2J" + std::string(kScreenLine));
  // The key is still waiting after the full 5000 ms, so the pause neither ends early on a key nor
  // takes it out of the input.
  EXPECT_EQ(sim.door.door_inkey(), 'x');
}

// Nothing calls open_remote here, so the door is not open and the same bytes, screen clear
// included, must come out as console text. Finding the line in row 1 shows that the console acted
// on the clear.
TEST_F(FileErrorTest, BeforeTheDoorIsOpenTheLinesGoToTheLocalConsole) {
  EXPECT_EQ(
      test::exit_code_of([&] { REPORT_FILE_ERROR(sim.door, FileError::READ_GAME_CFG, dir.path); }),
      1);
  EXPECT_EQ(sim.machine.console().dos_text, "\x1b[2J" + std::string(kScreenLine));
  EXPECT_NE(sim.machine.row_text(1).find("DOOR FILE ERROR"), std::string::npos);
}

TEST_F(FileErrorTest, AnEndedCallTouchesNothing) {
  sim::SimFossil& fossil = sim.open_remote(false);
  std::ofstream(dir / "error.fil") << "kept\r\n";
  // With this flag set the report skips the file, the screen and the pause, but it still ends the
  // program with exit code 1.
  sim.door.state().call_ended = 1;
  const std::uint64_t start = now_ms();
  EXPECT_EQ(
      test::exit_code_of([&] { REPORT_FILE_ERROR(sim.door, FileError::READ_POOL_CFG, dir.path); }),
      1);
  EXPECT_EQ(dir.read("error.fil"), "kept\r\n");
  EXPECT_EQ(fossil.take_sent(), "");
  EXPECT_EQ(now_ms(), start);
}

// Running as root passes over file permissions, so the directory is made unwritable in ways that
// hold for root too: a "directory" that is a regular file, and an ERROR.FIL that is a directory.
TEST_F(FileErrorTest, AnErrorFilThatCannotBeWrittenShowsBothLinesAndStillEnds) {
  std::ofstream(dir / "not-a-dir") << "a regular file";
  fs::create_directory(dir / "other");
  fs::create_directory(dir / "other" / "error.fil");
  // The first path fails because a regular file stands where the directory should be, the second
  // because the name error.fil is taken by a directory.
  for (const fs::path& where : {dir / "not-a-dir", dir / "other"}) {
    test::SimDoor fresh;
    sim::SimFossil& fossil = fresh.open_remote(false);
    const std::uint64_t start = fresh.machine.clock().now_ms();
    EXPECT_EQ(
        test::exit_code_of([&] { REPORT_FILE_ERROR(fresh.door, FileError::SAVE_BEST, where); }), 1)
        << where;
    // The general line comes first and the failed write is reported after it, so the caller sees
    // the usual message in either case. The pause follows in full, leaving time to read both.
    EXPECT_EQ(fossil.take_sent(),
              "\x1b[2J" + std::string(kScreenLine) + "Cannot write ERROR.FIL\r\n")
        << where;
    EXPECT_EQ(fresh.machine.clock().now_ms() - start, 5000u) << where;
  }
  // A failed report must not clear its way by force: the regular file keeps its text and the
  // directory named error.fil stays.
  EXPECT_EQ(dir.read("not-a-dir"), "a regular file");
  EXPECT_TRUE(fs::is_directory(dir / "other" / "error.fil"));
}

}  // namespace
}  // namespace qpool
