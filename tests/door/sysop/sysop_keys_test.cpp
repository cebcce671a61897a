// The sysop's function keys during a call on the simulated machine: which keys are taken for which
// drop file, F8's end of the call, F9's local screen, the toggles and what PCBOARD.SYS gets back.
#include "door/sysop/sysop_keys.hpp"

#include <gtest/gtest.h>

#include <string>

#include "door/call/drop_file_kinds.hpp"
#include "pc/bios_keys.hpp"
#include "support/pcboard_bytes.hpp"
#include "support/sim_door.hpp"
#include "support/temp_dir.hpp"

namespace qpool::door {
namespace {

namespace keys = pc::bios_keys;
constexpr std::uint8_t kBar = 0x70;

// One remote call over the simulated FOSSIL line with the sysop's keys attached, opened as the
// start-up opens it and then given the drop-file kind under test.
class SysopKeysTest : public ::testing::Test {
 protected:
  SysopKeysTest() { sysop.attach(); }

  sim::SimFossil& open(DropFileKind kind) {
    sim::SimFossil& line = sim.open_remote();
    door.call.drop_file_kind = kind;
    if (kind == DropFileKind::PCBOARD_SYS) {
      door.call.pcboard_image.bytes = test::PcboardSys::newer().bytes();
    }
    return line;
  }
  std::uint16_t press(std::uint16_t key) {
    sim.machine.press(key);
    return door.door_inkey();
  }
  std::string row(int r) { return sim.machine.row_text(r); }
  std::string image(std::size_t offset, std::size_t length) {
    const auto& bytes = door.call.pcboard_image.bytes;
    return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                       bytes.begin() + static_cast<std::ptrdiff_t>(offset + length));
  }

  test::SimDoor sim;
  Door& door = sim.door;
  SysopKeys sysop{door};
};

// --- Which keys are taken ---

TEST(SysopKeyTable, EachKeyIsTakenOrReachesTheGameByDropFile) {
  constexpr std::uint16_t kTaken = 0;
  constexpr std::uint16_t kAltH = 0x2300, kAltN = 0x3100, kAltX = 0x2D00;
  // Whether the kind takes PCBoard's flags: a DOOR.SYS-like call passes them to the game.
  const std::pair<DropFileKind, bool> kinds[] = {
      {DropFileKind::DOOR_SYS, false},   {DropFileKind::CALLINFO_BBS, false},
      {DropFileKind::DORINFO_DEF, true}, {DropFileKind::GENERIC_SYS, true},
      {DropFileKind::PCBOARD_SYS, true}, {DropFileKind::DOOR32_SYS, false},
      {DropFileKind::PREREAD, true}};
  ASSERT_EQ(std::size(kinds), drop_file_kinds().size());  // a new kind gets its row here too
  // The keys every kind takes, and those that only the boards with PCBoard's flags take.
  const std::uint16_t always[] = {kAltH, keys::kF8, keys::kF9, keys::kF10};
  const std::uint16_t board_flags[] = {kAltN, kAltX, keys::kF3, keys::kF4, keys::kF7};
  const std::uint16_t never[] = {keys::kF1, keys::kF2, keys::kF6, keys::kUp, keys::kPgDn};

  for (const auto& [kind, flags] : kinds) {
    const auto check = [&, kind = kind](std::uint16_t key, std::uint16_t want) {
      test::SimDoor sim;
      SysopKeys sysop{sim.door};
      sysop.attach();
      sim.open_remote();
      sim.door.call.drop_file_kind = kind;
      sim.machine.press(key);
      if (key == keys::kF10) sim.machine.type_at(1000, "\x1b");  // the chat's end
      EXPECT_EQ(sim.door.door_inkey(), want) << kind_row(kind).name << " key " << std::hex << key;
    };
    for (std::uint16_t key : always) check(key, kTaken);
    for (std::uint16_t key : board_flags) check(key, flags ? kTaken : key);
    for (std::uint16_t key : never) check(key, key);
  }
}

TEST_F(SysopKeysTest, F3DuringADoorSysCallReachesTheGameAsItsBiosValue) {
  open(DropFileKind::DOOR_SYS);
  EXPECT_EQ(press(keys::kF3), 0x3D00);
  EXPECT_EQ(door.caller.printer_on, 0);
}

// --- F8 ---

TEST_F(SysopKeysTest, F8AtAPromptEndsTheCallWithTheSysopsClosingMessage) {
  sim::SimFossil& line = open(DropFileKind::DOOR_SYS);
  sim.machine.clock().at(5000, [this] { sim.machine.press(keys::kF8); });
  EXPECT_EQ(door.door_wait_key(), 1);  // the wait's answer to an ended call, not a key
  EXPECT_EQ(sim.machine.clock().now_ms(), 5000u);
  EXPECT_TRUE(door.call_ended());
  EXPECT_EQ(door.state().exit_reason, EXIT_SYSOP);
  EXPECT_EQ(door.last_local_key, 0);
  door.door_close();
  EXPECT_NE(line.sent.find("\r\n\x07Sysop has requested your return to the board..."),
            std::string::npos)
      << line.sent;
}

TEST_F(SysopKeysTest, F8ThatThePollTookReturnsNoKey) {
  open(DropFileKind::GENERIC_SYS);
  EXPECT_EQ(press(keys::kF8), 0);
  EXPECT_TRUE(door.call_ended());
}

// --- F9 ---

TEST_F(SysopKeysTest, F9TwiceClearsTheScreenThenSaysItIsBackAndKeepsTheImage) {
  sim::SimFossil& line = open(DropFileKind::PCBOARD_SYS);
  const std::string before = image(0, 2);
  door.door_puts("WHAT THE CALLER SAW");
  door.screen().local_set_attr(0x0E);

  EXPECT_EQ(press(keys::kF9), 0);
  EXPECT_EQ(door.state().local_display_on, 0);
  EXPECT_EQ(image(0, 2), " 0");
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(row(r), std::string(80, ' ')) << "row " << r;

  // While the screen is off the caller still gets everything, the sysop nothing, not the bar.
  line.sent.clear();
  door.door_puts("WHILE OFF");
  door.state().status_refresh_due = 1;
  EXPECT_EQ(door.door_inkey(), 0);
  EXPECT_EQ(line.sent, "WHILE OFF");
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(row(r), std::string(80, ' ')) << "row " << r;

  EXPECT_EQ(press(keys::kF9), 0);
  EXPECT_EQ(door.state().local_display_on, 1);
  EXPECT_EQ(image(0, 2), before);
  EXPECT_EQ(row(1).substr(0, 20), "<Screen Display On> ");
  EXPECT_EQ(sim.machine.cell(1, 1).attr, 0x0E);
  EXPECT_EQ(row(2), std::string(80, ' '));  // what was shown while off is not redrawn
  EXPECT_NE(row(25).find("THE QUORVANDALE POOL"), std::string::npos) << row(25);
  EXPECT_EQ(sim.machine.cell(25, 80).attr, kBar);  // blanked first, whole
  EXPECT_EQ(door.screen().window_bottom(), 22);
}

TEST_F(SysopKeysTest, F9OnADoorSysCallLeavesNoImage) {
  open(DropFileKind::DOOR_SYS);
  EXPECT_EQ(press(keys::kF9), 0);
  EXPECT_EQ(door.state().local_display_on, 0);
  EXPECT_TRUE(door.call.pcboard_image.bytes.empty());
}

// --- The toggles ---

TEST_F(SysopKeysTest, F7FromOffShowsTheAlarmAndSilencesTheLocalWarningTone) {
  open(DropFileKind::PCBOARD_SYS);
  door.state().local_beep_off = 0;
  ASSERT_EQ(door.caller.caller_alarm_on, 0);

  EXPECT_EQ(press(keys::kF7), 0);
  EXPECT_EQ(door.caller.caller_alarm_on, 1);
  EXPECT_EQ(image(6, 2), "-1");
  EXPECT_EQ(row(25).substr(17, 4), " (A)") << row(25);
  door.comm().tick().door_warning_beep();
  EXPECT_EQ(sim.machine.console().tones, 0);

  EXPECT_EQ(press(keys::kF7), 0);
  EXPECT_EQ(image(6, 2), " 0");
  EXPECT_EQ(row(25).find("(A)"), std::string::npos) << row(25);
  door.comm().tick().door_warning_beep();
  EXPECT_EQ(sim.machine.console().tones, 1);
}

TEST_F(SysopKeysTest, F3AndF4ToggleTheirFlagsOnTheBarAndInTheImage) {
  open(DropFileKind::PCBOARD_SYS);
  door.caller.page_bell_on = 1;  // as the image has them: page bell on, printer off
  door.state().local_beep_off = 1;
  EXPECT_EQ(press(keys::kF3), 0);
  EXPECT_EQ(row(25).substr(17, 7), " (B)(P)") << row(25);
  EXPECT_EQ(press(keys::kF4), 0);
  EXPECT_EQ(row(25).substr(17, 4), " (P)") << row(25);
  EXPECT_EQ(image(0, 8), "-1-1 0 0");
  EXPECT_EQ(door.state().local_beep_off, 1);  // only F7 changes the tone
}

TEST_F(SysopKeysTest, GenericSysTogglesTheFlagsWithoutAnImage) {
  open(DropFileKind::GENERIC_SYS);
  EXPECT_EQ(press(keys::kF4), 0);
  EXPECT_EQ(door.caller.page_bell_on, 1);
  EXPECT_TRUE(door.call.pcboard_image.bytes.empty());
  EXPECT_NE(row(25).find("(B)"), std::string::npos) << row(25);
}

// --- What PCBOARD.SYS gets back ---

TEST(SysopKeysOnPcboardSys, TheTogglesAreWrittenBackAtClose) {
  test::TempDir dir;
  test::SimDoor sim;
  SysopKeys sysop{sim.door};
  sysop.attach();
  const test::PcboardSys file = test::PcboardSys::newer().text(18, "Local", 5).put(125, "0");
  dir.write("pcboard.sys", file.file());
  std::string path = (dir.path / "PCBOARD.SYS").string();
  ASSERT_EQ(sim.door.door_open(path), DOOR_OK);
  for (std::uint16_t key : {keys::kF3, keys::kF4, keys::kF7, keys::kF9}) {
    sim.machine.press(key);
    EXPECT_EQ(sim.door.door_inkey(), 0);
  }
  sim.door.door_close();
  test::PcboardSys expected = file;  // display off, printer on, page bell off, alarm on
  EXPECT_EQ(dir.read("pcboard.sys"), expected.put(0, " 0-1 0-1").file());
}

// --- The door's opening draw ---

TEST(SysopKeysAtOpen, TheBarIsBlankedBeforeItIsFirstDrawn) {
  test::SimDoor sim;
  SysopKeys sysop{sim.door};
  sysop.attach();
  sim.open_remote();
  EXPECT_NE(sim.machine.row_text(25).find("THE QUORVANDALE POOL"), std::string::npos);
  // Column 80 of row 25 is no part of the main page: only the blanking gave it the bar colour.
  EXPECT_EQ(sim.machine.cell(25, 80).attr, kBar);
}

}  // namespace
}  // namespace qpool::door
