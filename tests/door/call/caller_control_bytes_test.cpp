// Control bytes in what a caller controls (the name, the city), as every kind of drop file hands
// them over: the door shows and stores a blank for each, keeps the BBS's bytes of the name for
// the updater's comparison, and writes PCBOARD.SYS back exactly as it read it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/call/door.hpp"
#include "door/call/drop_files.hpp"
#include "door/call/pcboard_sys.hpp"
#include "door/sysop/sysop_keys.hpp"
#include "support/drop_file_text.hpp"
#include "support/pcboard_bytes.hpp"
#include "support/sim_door.hpp"
#include "support/temp_dir.hpp"

namespace qpool::door {
namespace {

using namespace std::string_literals;

// A name that would clear another caller's screen and ring his bell: ESC[2J, BEL and DEL, with
// two CP437 characters (0FFh, and 8Eh for A-umlaut) that are printable and stay.
const std::string kName = "JO\x1b[2J\x07SMITH\x7f\xff\x8e"s;
const std::string kShownName = "JO [2J SMITH \xff\x8e"s;
// A city that would move the cursor: ESC[1;1H, CR and BS.
const std::string kCity = "\x1b[1;1HTOWN\r\b"s;
const std::string kShownCity = " [1;1HTOWN  "s;

std::string dorinfo(const std::string& first, const std::string& city) {
  const std::vector<std::string> lines = {"QUORVANDALE BBS",
                                          "JOE",
                                          "SYSOP",
                                          "COM1",
                                          "19200 BAUD,N,8,1",
                                          "0",
                                          first,
                                          "SMITH",
                                          city,
                                          "2",
                                          "110",
                                          "60"};
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string callinfo(const std::string& name, const std::string& city) {
  std::string text;
  for (int line = 1; line <= 38; ++line) {
    text += (line == 1 ? name : line == 3 ? city : "0"s) + "\r\n";
  }
  return text;
}

struct Kind {
  const char* what;
  DropFileKind kind;
  std::string bytes;
  DropFileOptions options;
  std::string bbs_name, shown_name, shown_city;
};

// Every kind read line by line, each with the hostile name and city where that kind has them.
std::vector<Kind> text_kinds() {
  return {
      {"DOOR.SYS",
       DropFileKind::DOOR_SYS,
       test::DoorSys::remote("COM2:", kName).set(11, kCity).text(),
       {},
       kName,
       kShownName,
       kShownCity},
      {"DOOR32.SYS alias",
       DropFileKind::DOOR32_SYS,
       test::Door32Sys::synchronet().set(7, kName).text(),
       {},
       kName,
       kShownName,
       ""},
      {"DOOR32.SYS real name",
       DropFileKind::DOOR32_SYS,
       test::Door32Sys::synchronet().set(6, kName).text(),
       {.use_real_name = true},
       kName,
       kShownName,
       ""},
      {"DORINFO1.DEF",
       DropFileKind::DORINFO_DEF,
       dorinfo(kName, kCity),
       {},
       kName + " SMITH",
       kShownName + " SMITH",
       kShownCity},
      {"CALLINFO.BBS",
       DropFileKind::CALLINFO_BBS,
       callinfo(kName, kCity),
       {},
       kName,
       kShownName,
       kShownCity},
      // GENERIC.SYS gives no name and no city: line 1 is passed over.
      {"GENERIC.SYS", DropFileKind::GENERIC_SYS, kName + "\r\nCOM1:\r\n60\r\n", {}, "", "", ""},
  };
}

TEST(CallerControlBytes, EveryTextKindShowsBlanksAndKeepsTheBbssName) {
  for (const Kind& k : text_kinds()) {
    CallerInfo caller;
    DoorState state;
    ASSERT_EQ(parse_text_drop_file(k.bytes, k.kind, caller, state, k.options), DOOR_OK) << k.what;
    EXPECT_EQ(caller.user_name, k.shown_name) << k.what;
    EXPECT_EQ(caller.city, k.shown_city) << k.what;
    EXPECT_EQ(caller.bbs_user_name, k.bbs_name) << k.what;
  }
}

// PCBOARD.SYS in both layouts: the name field's words are told apart by the BBS's blanks, then
// its control bytes become blanks.
TEST(CallerControlBytes, PcboardSysShowsBlanksAndKeepsTheBbssNameInBothLayouts) {
  const std::pair<test::PcboardSys, std::size_t> files[] = {{test::PcboardSys::newer(), 84},
                                                            {test::PcboardSys::older(), 14}};
  for (auto [file, at] : files) {
    file.text(at, kName + " X", 25);
    CallerInfo caller;
    DoorState state;
    std::uint16_t old_layout = 0;
    ASSERT_EQ(parse_pcboard_image(file.bytes(), caller, state, old_layout), DOOR_OK) << at;
    EXPECT_EQ(caller.user_name, kShownName + " X ") << at;
    EXPECT_EQ(caller.bbs_user_name, kName + " X ") << at;
  }
}

// Mode 2 of GAME.CFG: the game reads DOOR.SYS itself, and the door makes its texts safe too.
TEST(CallerControlBytes, TheGamesOwnReadIsBlankedWhenTheDoorOpens) {
  CallerInfo caller;
  caller.user_name = kName;
  caller.city = kCity;
  DoorState state;
  ASSERT_EQ(read_text_drop_file({}, DropFileKind::PREREAD, caller, state, "09:15"), DOOR_OK);
  EXPECT_EQ(caller.user_name, kShownName);
  EXPECT_EQ(caller.city, kShownCity);
  EXPECT_EQ(caller.bbs_user_name, kName);
}

// The blanks come after the cut to the field's width: a control byte takes the place of one
// character, as it did, and a name of control bytes alone is blanks (no name, to the player
// files). An alias of control bytes alone stays the alias: the real name is never shown instead.
TEST(CallerControlBytes, BlanksTakeTheirBytesPlacesAfterTheCut) {
  const std::string long_name = std::string(24, 'A') + "\x1b[2J";
  const std::string only_controls = "\x1b\x07\x1b\x7f";
  struct Case {
    const char* what;
    std::string bytes;
    DropFileKind kind;
    std::string shown;
  } cases[] = {
      {"cut", test::DoorSys::remote("COM2:", long_name).text(), DropFileKind::DOOR_SYS,
       std::string(24, 'A') + " "},
      {"only controls", test::DoorSys::remote("COM2:", only_controls).text(),
       DropFileKind::DOOR_SYS, "    "},
      {"alias of controls", test::Door32Sys::synchronet().set(7, only_controls).text(),
       DropFileKind::DOOR32_SYS, "    "},
  };
  for (const Case& c : cases) {
    CallerInfo caller;
    DoorState state;
    ASSERT_EQ(parse_text_drop_file(c.bytes, c.kind, caller, state), DOOR_OK) << c.what;
    EXPECT_EQ(caller.user_name, c.shown) << c.what;
  }
}

class OpenedCall : public ::testing::Test {
 protected:
  // The sysop's rows 24 and 25 once a local DOOR.SYS call of `name` from `city` has opened.
  std::string status_bar(const std::string& name, const std::string& city) {
    test::SimDoor sim;
    sim.machine.clock().set_start(pc::WallTime{2026, 12, 22, 14, 7, 33, 0});
    SysopKeys keys{sim.door};
    keys.attach();
    std::string path =
        dir.write("DOOR.SYS", test::DoorSys::local(name).set(11, city).text()).string();
    EXPECT_EQ(sim.door.door_open(path), DOOR_OK);
    sim.door.state().status_refresh_due = 1;
    sim.door.door_inkey();  // the poll draws the bar
    beeps = sim.machine.console().beeps;
    return sim.machine.row_text(24) + "\n" + sim.machine.row_text(25);
  }

  test::TempDir dir;
  int beeps = 0;
};

// The sysop's status bar of a caller whose name and city hold control bytes is the bar of the
// same texts with blanks in their place: no bell, no cursor moved, nothing of row 25 overwritten.
TEST_F(OpenedCall, TheStatusBarShowsBlanksForTheControlBytes) {
  const std::string plain = status_bar(kShownName, kShownCity);
  const std::string hostile = status_bar(kName, kCity);
  EXPECT_EQ(hostile, plain);
  EXPECT_EQ(beeps, 0);
  // Row 24 as the sysop reads it (0FFh is a no-break space, 8Eh an A-umlaut).
  EXPECT_EQ(
      hostile.substr(0, hostile.find('\n')),
      "1 (Local) JO [2J SMITH \u00a0\u00c4 -  [1;1HTOWN" + std::string(30, ' ') + "14:07 14:07 ");
}

// The write-back writes what the BBS wrote, its control bytes and all, while the caller is
// shown with blanks.
TEST_F(OpenedCall, PcboardSysIsWrittenBackByteForByte) {
  const std::string before =
      test::PcboardSys::newer().text(18, "Local", 5).put(125, "0").text(84, kName, 25).file();
  std::string path = dir.write("PCBOARD.SYS", before).string();
  test::SimDoor sim;
  ASSERT_EQ(sim.door.door_open(path), DOOR_OK);
  EXPECT_EQ(sim.door.caller.user_name, kShownName + "  ");
  sim.door.door_close();
  EXPECT_EQ(dir.read("PCBOARD.SYS"), before);
}

}  // namespace
}  // namespace qpool::door
