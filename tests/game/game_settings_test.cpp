// GAME.CFG and the game's own read of DOOR.SYS (drop-file mode 2), before the door is open.
#include "game/game_settings.hpp"

#include <gtest/gtest.h>

#include "support/drop_file_text.hpp"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "pool/program_end.hpp"
#include "support/program_exit.hpp"
#include "support/sim_door.hpp"
#include "support/temp_dir.hpp"

namespace qpool {
namespace {

namespace fs = std::filesystem;

std::string dos_lines(const std::vector<std::string>& lines, std::string_view end = "\r\n") {
  std::string text;
  for (const std::string& line : lines) text += line + std::string(end);
  return text;
}

// GoogleTest builds a new fixture for each test, so every test begins with its own folder,
// simulated machine and game. Members are built in the order they are declared: `door` and `game`
// take `sim.door`, and `game` takes `dir.path`, so both must stay below `dir` and `sim`.
class GameSettingsTest : public ::testing::Test {
 protected:
  void write(const std::string& name, std::string_view bytes) { dir.write(name, bytes); }
  void write_game_cfg(const std::vector<std::string>& lines, std::string_view end = "\r\n") {
    write("game.cfg", dos_lines(lines, end));
  }
  // A GAME.CFG for mode 2 naming `door_sys`, and that DOOR.SYS.
  void write_mode_2(const std::vector<std::string>& door_sys) {
    // The path is given as door.sys while the file is written as DOOR.SYS. On a file system that
    // tells the cases apart, each test using this helper therefore also needs the game to find the
    // file whatever its case.
    write_game_cfg({"THE POOL", (dir / "node1/door.sys").string(), "QBBS", "", "", "2"});
    write("node1/DOOR.SYS", dos_lines(door_sys));
  }
  const std::string& console_text() { return sim.machine.console().dos_text; }
  std::uint64_t now_ms() { return sim.machine.clock().now_ms(); }

  test::TempDir dir;
  test::SimDoor sim;
  door::Door& door = sim.door;
  Game game{sim.door, {"qpool"}, dir.path};
};

std::vector<std::string> door_sys(std::string com = "COM1:", std::string graphics = "GR",
                                  std::string minutes = "60") {
  return test::DoorSys::remote(std::move(com))
      .set(4, "4")
      .set(5, "38400")
      .set(19, std::move(minutes))
      .set(20, std::move(graphics))
      .lines(20);
}

// --- GAME.CFG ---

TEST_F(GameSettingsTest, Line6ChoosesTheDropFileMode) {
  // The mode is the whole number at the start of the line: leading blanks are skipped, text after
  // the digits is ignored, and a line without a number gives 0. A sign counts, so "-2" stays -2
  // and is not taken for mode 2.
  const std::pair<std::string, std::int16_t> cases[] = {
      {"2", 2}, {"02", 2}, {" 2", 2}, {"2 comment", 2}, {"", 0}, {"1", 1}, {"x", 0}, {"-2", -2}};
  for (const auto& [line, mode] : cases) {
    write_game_cfg({"THE POOL", "/bbs/door.sys", "QBBS", "", "", line});
    // A new Game for each case keeps a mode left by the case before from passing for this one.
    Game fresh{sim.door, {"qpool"}, dir.path};
    EXPECT_EQ(READ_GAME_CFG(fresh), mode) << '"' << line << '"';
    EXPECT_EQ(fresh.settings.drop_file_mode, mode) << '"' << line << '"';
  }
}

TEST_F(GameSettingsTest, LfAndCrLfLineEndsGiveTheSameSettings) {
  for (std::string_view end : {"\r\n", "\n"}) {
    write_game_cfg({"THE POOL", "/bbs/node1/door.sys", "QBBS", "x", "y", "0"}, end);
    Game fresh{sim.door, {"qpool"}, dir.path};
    READ_GAME_CFG(fresh);
    EXPECT_EQ(fresh.settings.drop_file_path, "/bbs/node1/door.sys");
    // The title and the BBS name keep one "\n" at their end, whichever line end the file has,
    // while the path above carries none. Code that prints or compares these names has to allow for
    // it.
    EXPECT_EQ(fresh.settings.game_title, "THE POOL\n");
    EXPECT_EQ(fresh.settings.bbs_name, "QBBS\n");
    // READ_GAME_CFG fills the session's two names as well as the settings, and both must agree.
    EXPECT_EQ(fresh.session.game_title, "THE POOL\n");
    EXPECT_EQ(fresh.session.bbs_name, "QBBS\n");
  }
}

TEST_F(GameSettingsTest, NamesLongerThanTheirFieldsAreCutToThemAndThePathIsKeptWhole) {
  // All three lines are shorter than the 80 characters read from a line, so what cuts the title to
  // 58 and the BBS name to 33 is the width of the field, with the "\n" added after the cut.
  write_game_cfg(
      {std::string(70, 'T'), "/" + std::string(69, 'p'), std::string(40, 'B'), "", "", "2"});
  READ_GAME_CFG(game);
  EXPECT_EQ(game.settings.game_title, std::string(58, 'T') + "\n");
  EXPECT_EQ(game.settings.drop_file_path, "/" + std::string(69, 'p'));
  EXPECT_EQ(game.settings.bbs_name, std::string(33, 'B') + "\n");
  EXPECT_EQ(game.settings.drop_file_mode, 2);
}

// Linux BBSes keep their drop files in deep per-node folders: the path is read whole, and the
// blanks an editor leaves after it are no part of it.
TEST_F(GameSettingsTest, ADropFilePathOfAnyLengthOpensTheDoor) {
  // Two folder names of 60 characters take the path past 120, well over the 80 characters that
  // limit the other lines.
  const fs::path folder = dir / std::string(60, 'n') / std::string(60, 'o');
  const std::string path = (folder / "DOOR.SYS").string();
  ASSERT_GT(path.size(), 120u);
  // write() takes a name within the test's folder, so the absolute path is first made relative to
  // it.
  write((folder / "DOOR.SYS").lexically_relative(dir.path).string(), dos_lines(door_sys("COM0:")));
  for (std::string_view end : {"\r\n", "\n"}) {
    write_game_cfg({"THE POOL", path + "  \t ", "QBBS", "", "", "0"}, end);
    // Opening a door changes its state, so each line end gets a door that has not been opened yet.
    test::SimDoor fresh_door;
    Game fresh{fresh_door.door, {"qpool"}, dir.path};
    ASSERT_EQ(READ_GAME_CFG(fresh), 0);
    EXPECT_EQ(fresh.settings.drop_file_path, path);
    std::string opened = fresh.settings.drop_file_path;
    // In mode 0 the game does not call READ_DOOR_SYS; door_open reads the drop file itself, so the
    // caller's name below shows that the long path really led to the file.
    ASSERT_EQ(fresh_door.door.door_open(opened), door::DOOR_OK);
    EXPECT_EQ(fresh_door.door.caller.user_name, "John Caller");
    fresh_door.door.door_close();
  }
}

TEST_F(GameSettingsTest, ABbsNameOf33CharactersIsKeptWhole) {
  // 33 is exactly the width of the field, the longest name that loses nothing.
  const std::string name(33, 'N');
  write_game_cfg({"T", "/bbs/door.sys", name, "", "", "0"});
  READ_GAME_CFG(game);
  EXPECT_EQ(game.settings.bbs_name, name + "\n");
}

// A line is read as at most 80 characters; the rest of a longer one is passed over, so that every
// later line is read from where it stands.
TEST_F(GameSettingsTest, TheRestOfALineBeyond80CharactersMovesNoOtherLine) {
  write_game_cfg({std::string(80, 'T') + "/etc/passwd", "/bbs/door.sys", "QBBS",
                  std::string(81, '4'), std::string(200, '5'), "2"});
  READ_GAME_CFG(game);
  EXPECT_EQ(game.settings.game_title, std::string(58, 'T') + "\n");
  EXPECT_EQ(game.settings.drop_file_path, "/bbs/door.sys");
  EXPECT_EQ(game.settings.bbs_name, "QBBS\n");
  EXPECT_EQ(game.settings.drop_file_mode, 2);
}

TEST_F(GameSettingsTest, FewerThanSixLinesGiveEmptyFieldsAndMode0) {
  // The file stops after two lines, inside the first line with no line end, and before any text at
  // all.
  const std::string files[] = {"THE POOL\r\n/bbs/door.sys\r\n", "THE POOL", ""};
  for (const std::string& text : files) {
    write("game.cfg", text);
    Game fresh{sim.door, {"qpool"}, dir.path};
    EXPECT_EQ(READ_GAME_CFG(fresh), 0) << text;
    EXPECT_EQ(fresh.settings.bbs_name, "") << text;
  }
  // The lines that are there still count: the first file has no BBS name or mode, but its path is
  // kept.
  write("game.cfg", files[0]);
  READ_GAME_CFG(game);
  EXPECT_EQ(game.settings.drop_file_path, "/bbs/door.sys");
}

TEST_F(GameSettingsTest, BinaryBytesInGameCfgEndTheTextWhereTheyWould) {
  using namespace std::string_literals;
  write("game.cfg",
        "T\xFF\xFE\r\n/bbs/door.sys\0/etc\r\nQ\x1A"
        "BBS\r\n\r\n\r\n2\r\n"s);
  EXPECT_EQ(READ_GAME_CFG(game), 0);  // the text ended inside line 3
  EXPECT_EQ(game.settings.game_title, "T\xFF\xFE\n");
  EXPECT_EQ(game.settings.drop_file_path, "/bbs/door.sys");
  EXPECT_EQ(game.settings.bbs_name, "Q");
}

TEST_F(GameSettingsTest, ATenMegabyteGameCfgReadsOnlyItsSixLines) {
  std::string big = "THE POOL\r\n/bbs/door.sys\r\nQBBS\r\n\r\n\r\n2\r\n";
  // 10u << 20 is 10,485,760 bytes, all in one line without an end, placed after the six lines that
  // count.
  big += std::string(10u << 20, 'x');
  write("game.cfg", big);
  EXPECT_EQ(READ_GAME_CFG(game), 2);
  EXPECT_EQ(game.settings.drop_file_path, "/bbs/door.sys");
}

TEST_F(GameSettingsTest, AGameCfgNamedInUpperCaseIsFound) {
  write("GAME.CFG", dos_lines({"THE POOL", "/bbs/door.sys", "QBBS", "", "", "2"}));
  EXPECT_EQ(READ_GAME_CFG(game), 2);
}

TEST_F(GameSettingsTest, AMissingGameCfgEndsTheProgramWithItsMessage) {
  // Time is taken from the simulated machine's clock, so the pause of 4000 ms can be checked to
  // the millisecond.
  const std::uint64_t start = now_ms();
  EXPECT_EQ(test::exit_code_of([&] { READ_GAME_CFG(game); }), 1);
  EXPECT_EQ(console_text(), "\x1b[2JCannot find GAME.CFG - Program Aborting\r\n");
  EXPECT_EQ(now_ms() - start, 4000u);
}

TEST_F(GameSettingsTest, AGameCfgThatCannotBeReadIsFileError1) {
  // A folder in the file's place is found but cannot be read, which leads to the read error and
  // ERROR.FIL and not to the "Cannot find" message.
  fs::create_directory(dir / "game.cfg");
  EXPECT_EQ(test::exit_code_of([&] { READ_GAME_CFG(game); }), 1);
  EXPECT_EQ(dir.read("error.fil"),
            "Cannot read GAME.CFG file from READ_GAME_CFG function in MAIN\r\n");
}

TEST_F(GameSettingsTest, AnEndedCallEndsTheProgramBeforeAnythingIsRead) {
  // No GAME.CFG or DOOR.SYS exists here. If either function looked for its file before checking
  // for an ended call, its "Cannot find" message would be on the console, so the empty console
  // proves the order.
  door.state().call_ended = 1;
  EXPECT_EQ(test::exit_code_of([&] { READ_GAME_CFG(game); }), 1);
  EXPECT_EQ(test::exit_code_of([&] { READ_DOOR_SYS(game); }), 1);
  EXPECT_EQ(console_text(), "");
}

// --- DOOR.SYS read by the game (mode 2) ---

TEST_F(GameSettingsTest, ReadDoorSysKeepsTheCallersFields) {
  write_mode_2(door_sys());
  // READ_GAME_CFG has to run first, because READ_DOOR_SYS takes the path of the drop file from the
  // settings it fills.
  READ_GAME_CFG(game);
  READ_DOOR_SYS(game);
  const door::CallerInfo& c = door.caller;
  EXPECT_EQ(c.com_port, 1);
  EXPECT_EQ(c.dte_speed, "38400");
  EXPECT_EQ(c.connect_speed, "38400");
  EXPECT_EQ(c.node_text, "4");
  EXPECT_EQ(c.user_name, "John Caller");
  EXPECT_EQ(c.city, "Springfield");
  EXPECT_EQ(c.security_text, "110");
  EXPECT_EQ(c.security_level, 110);
  EXPECT_EQ(c.minutes_left, 60);
  EXPECT_EQ(door.state().color_enabled, 1);
}

TEST_F(GameSettingsTest, ReadDoorSysTakesCom0To2AndMakesAnyOtherPortLocal) {
  // A port of 0 means a local caller. COM3 and above, or a line with no digit, are turned into 0
  // too, and the connect speed then reads "Local" while the DTE speed keeps the file's value.
  const std::tuple<std::string, std::uint16_t, std::string> cases[] = {
      {"COM0:", 0, "Local"}, {"COM1:", 1, "38400"}, {"COM2:", 2, "38400"},
      {"COM3:", 0, "Local"}, {"COM9:", 0, "Local"}, {"COM", 0, "Local"}};
  for (const auto& [line, port, speed] : cases) {
    write_mode_2(door_sys(line));
    // The caller's fields live in the door and not in the game, so a new door is needed to keep
    // the last case's port and speed out of this one.
    test::SimDoor fresh_door;
    Game fresh{fresh_door.door, {"qpool"}, dir.path};
    READ_GAME_CFG(fresh);
    READ_DOOR_SYS(fresh);
    EXPECT_EQ(fresh_door.door.caller.com_port, port) << line;
    EXPECT_EQ(fresh_door.door.caller.connect_speed, speed) << line;
    EXPECT_EQ(fresh_door.door.caller.dte_speed, "38400") << line;
  }
}

TEST_F(GameSettingsTest, ReadDoorSysColourOnlyForGr) {
  for (const auto& [graphics, color] : std::vector<std::pair<std::string, std::uint16_t>>{
           {"GR", 1}, {"NG", 0}, {"7E", 0}, {"", 0}}) {
    write_mode_2(door_sys("COM1:", graphics));
    READ_GAME_CFG(game);
    // Sets the flag to the opposite of what is expected, so that the check passes only if
    // READ_DOOR_SYS writes it, both when it turns colour on and when it turns it off.
    door.state().color_enabled = 1 - color;
    READ_DOOR_SYS(game);
    EXPECT_EQ(door.state().color_enabled, color) << graphics;
  }
}

TEST_F(GameSettingsTest, ReadDoorSysTakesTheMinutesLeftHeldAt16Bits) {
  // 99999 does not fit in 16 signed bits and is held at the largest value, 32767. Plain truncation
  // would give -31073, a caller with no time left. An empty line counts as 0 minutes.
  for (const auto& [line, minutes] :
       std::vector<std::pair<std::string, std::int16_t>>{{"99999", 32767}, {"30", 30}, {"", 0}}) {
    write_mode_2(door_sys("COM1:", "GR", line));
    READ_GAME_CFG(game);
    READ_DOOR_SYS(game);
    EXPECT_EQ(door.caller.minutes_left, minutes) << line;
  }
}

TEST_F(GameSettingsTest, AShortDoorSysGivesEmptyFields) {
  write_mode_2({"COM1:", "2400"});
  READ_GAME_CFG(game);
  READ_DOOR_SYS(game);
  EXPECT_EQ(door.caller.connect_speed, "2400");
  EXPECT_EQ(door.caller.node_text, "");
  EXPECT_EQ(door.caller.user_name, "");
  EXPECT_EQ(door.caller.minutes_left, 0);
  EXPECT_EQ(door.state().color_enabled, 0);
}

// Lines are read as at most 80 characters, as GAME.CFG's are: the rest of a longer one is passed
// over, and nothing runs past a field.
TEST_F(GameSettingsTest, DoorSysTextsAreCutToTheirWidths) {
  auto lines = door_sys();
  // 26 letters are one more than the name field holds, so exactly 25 must remain, and none of the
  // 100,000 characters after them may reach the city on the next line.
  lines[9] = std::string(26, 'n') + std::string(100000, 'x');
  write_mode_2(lines);
  READ_GAME_CFG(game);
  READ_DOOR_SYS(game);
  EXPECT_EQ(door.caller.user_name, std::string(25, 'n'));
  EXPECT_EQ(door.caller.city, "Springfield");
}

// A long name once ran on into the lines after it, so that the caller's colours were read from
// the minutes line.
TEST_F(GameSettingsTest, ADoorSysNameOver80CharactersLeavesTheLaterLinesInPlace) {
  auto lines = door_sys("COM1:", "GR", "45");
  // 84 characters are four past the limit for a line. If those four counted as a line, every later
  // field would come from the line before its own, so the city, security level, minutes and colour
  // are all checked.
  lines[9] = std::string(84, 'N');
  write_mode_2(lines);
  READ_GAME_CFG(game);
  READ_DOOR_SYS(game);
  EXPECT_EQ(door.caller.user_name, std::string(25, 'N'));
  EXPECT_EQ(door.caller.city, "Springfield");
  EXPECT_EQ(door.caller.security_level, 110);
  EXPECT_EQ(door.caller.minutes_left, 45);
  EXPECT_EQ(door.state().color_enabled, 1);
}

TEST_F(GameSettingsTest, BinaryBytesAndABigDoorSysReadSafely) {
  auto lines = door_sys();
  // The length of 5 keeps the NUL and the "hn" after it in the file; the name read back stops at
  // the NUL.
  lines[9] = std::string("Jo\0hn", 5);
  lines[10] = "\xFF\xFE";
  lines[14] = "\x1A";  // the text ends here: lines 15 to 20 read as empty
  std::string text = dos_lines(lines) + std::string(10u << 20, 'G');
  write("game.cfg", dos_lines({"T", (dir / "door.sys").string(), "Q", "", "", "2"}));
  write("door.sys", text);
  READ_GAME_CFG(game);
  READ_DOOR_SYS(game);
  EXPECT_EQ(door.caller.user_name, "Jo");
  EXPECT_EQ(door.caller.city, "\xFF\xFE");
  EXPECT_EQ(door.caller.security_text, "");
  EXPECT_EQ(door.caller.minutes_left, 0);
  EXPECT_EQ(door.state().color_enabled, 0);
}

TEST_F(GameSettingsTest, AMissingDoorSysEndsTheProgramNamingDoorSys) {
  // The message names DOOR.SYS whatever file the path gives, here a dorinfo1.def that does not
  // exist.
  write_game_cfg({"THE POOL", (dir / "node1/dorinfo1.def").string(), "QBBS", "", "", "2"});
  READ_GAME_CFG(game);
  // The time is taken after READ_GAME_CFG, so the 4000 ms are those of READ_DOOR_SYS alone.
  const std::uint64_t start = now_ms();
  EXPECT_EQ(test::exit_code_of([&] { READ_DOOR_SYS(game); }), 1);
  EXPECT_EQ(console_text(), "\x1b[2JCannot find DOOR.SYS - Program Aborting\r\n");
  EXPECT_EQ(now_ms() - start, 4000u);
}

TEST_F(GameSettingsTest, ADoorSysThatCannotBeReadIsReportedInErrorFil) {
  write_game_cfg({"THE POOL", (dir / "door.sys").string(), "QBBS", "", "", "2"});
  fs::create_directory(dir / "door.sys");
  READ_GAME_CFG(game);
  EXPECT_EQ(test::exit_code_of([&] { READ_DOOR_SYS(game); }), 1);
  EXPECT_EQ(dir.read("error.fil"),
            "Cannot read DOOR.SYS file from READ_DOOR_SYS function in MAIN\r\n");
  EXPECT_NE(console_text().find("DOOR FILE ERROR - Read ERROR.FIL to identify problem area\r\n"),
            std::string::npos);
}

// The game reads DOOR.SYS's lines in mode 2; a DOOR32.SYS read so would give a caller made of
// its comm type, handle and speed. The start ends instead, saying why, before the file is read.
TEST_F(GameSettingsTest, Mode2WithADoor32SysEndsTheStartWithItsMessage) {
  for (const char* name : {"node1/DOOR32.SYS", "drop/node2/door32.sys"}) {
    SCOPED_TRACE(name);
    // The file is there and filled in, so the program ends because of its name and not because it
    // is missing.
    write(name, test::Door32Sys::synchronet().text());
    write_game_cfg({"THE POOL", (dir / name).string(), "QBBS", "", "", "2"});
    test::SimDoor fresh_door;
    Game fresh{fresh_door.door, {"qpool"}, dir.path};
    // READ_GAME_CFG accepts the path and returns mode 2 as usual; the refusal comes from
    // READ_DOOR_SYS.
    ASSERT_EQ(READ_GAME_CFG(fresh), 2);
    const std::uint64_t start = fresh_door.machine.clock().now_ms();
    EXPECT_EQ(test::exit_code_of([&] { READ_DOOR_SYS(fresh); }), 1);
    EXPECT_EQ(fresh_door.machine.console().dos_text,
              "\x1b[2JMode 2 of GAME.CFG reads DOOR.SYS only, not DOOR32.SYS - Program "
              "Aborting\r\n");
    EXPECT_EQ(fresh_door.machine.clock().now_ms() - start, 4000u);
    // An empty name and port 0 show that no line of the file reached the caller's fields.
    EXPECT_EQ(fresh_door.door.caller.user_name, "");
    EXPECT_EQ(fresh_door.door.caller.com_port, 0);
  }
}

// Only the file name counts: a DOOR.SYS in a folder named after DOOR32.SYS is read as ever.
TEST_F(GameSettingsTest, Mode2ReadsADoorSysWhateverItsFolderIsCalled) {
  write("door32.sys/DOOR.SYS", dos_lines(door_sys()));
  write_game_cfg({"THE POOL", (dir / "door32.sys/DOOR.SYS").string(), "QBBS", "", "", "2"});
  ASSERT_EQ(READ_GAME_CFG(game), 2);
  READ_DOOR_SYS(game);
  EXPECT_EQ(door.caller.user_name, "John Caller");
}

// Mode 2 from GAME.CFG to an open door: door_open reads nothing and keeps the game's values, so a
// caller without a limit (99999 minutes) is not cut off at the first minute.
TEST_F(GameSettingsTest, InMode2TheDoorOpensWithWhatTheGameRead) {
  write_mode_2(door_sys("COM0:", "GR", "99999"));
  ASSERT_EQ(READ_GAME_CFG(game), 2);
  READ_DOOR_SYS(game);
  // Tells the door that the caller's fields are already filled. It must be set before door_open,
  // which then reports the drop file as PREREAD.
  door.call.game_reads_drop_file = 1;
  std::string path = game.settings.drop_file_path;
  ASSERT_EQ(door.door_open(path), door::DOOR_OK);
  EXPECT_EQ(door.call.drop_file_kind, door::DropFileKind::PREREAD);
  // The 99999 of the file was held at 32767 by READ_DOOR_SYS, and opening the door leaves it so.
  // Local mode, checked below, follows from the COM0: line.
  EXPECT_EQ(door.caller.minutes_left, 32767);
  EXPECT_EQ(door.caller.user_name, "John Caller");
  EXPECT_EQ(door.state().local_mode, 1);
  EXPECT_EQ(door.state().color_enabled, 1);
  door.door_close();
}

}  // namespace
}  // namespace qpool
