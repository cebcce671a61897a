/*
 * Opens and closes a door on a simulated machine and checks the call state, the local screen and
 * the bytes sent to the caller. A test writes a drop file into a temporary folder, puts a
 * simulated FOSSIL driver in place if the call is to be remote, and then runs door_open, which
 * tells the kind of file, reads it and applies the PORT option. Settings the game makes, and the
 * driver itself, have to be there before door_open runs. The closing tests then set the exit state
 * by hand and compare what door_close sends, shows and releases. Loops over cases build a new
 * SimDoor for each round, so nothing is carried over from the case before.
 */
#include <gtest/gtest.h>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "door/call/door.hpp"
#include "sim/sim_fossil.hpp"
#include "support/drop_file_text.hpp"
#include "support/sim_door.hpp"
#include "support/temp_dir.hpp"

namespace qpool::door {
namespace {

std::string door_sys(std::string_view com, std::string_view graphics = "GR") {
  return test::DoorSys::remote(std::string(com)).set(20, std::string(graphics)).text(20);
}

class DoorOpenTest : public ::testing::Test {
 protected:
  // The path comes back as a string because door_open wants one it can change: it upper-cases the
  // path in place, so the tests keep it in a named variable.
  std::string write(const std::string& relative, std::string_view bytes) {
    return dir_.write(relative, bytes).string();
  }

  // Records the AX of every interrupt 14h request, then lets it go on to what was there.
  std::vector<std::uint16_t>& watch_serial_requests() {
    // The previous handler is captured by value because the new one outlives this function. AX is
    // noted before the request is passed on, since the driver answers in the same registers. The
    // returned reference is to a fixture member, so it also shows requests made later in the test.
    const pc::Handler previous = pc().dos_get_vector(pc::Pc::kSerialVector);
    pc().dos_set_vector(pc::Pc::kSerialVector, [this, previous](pc::Regs& r) {
      requests_.push_back(r.ax);
      if (previous) previous(r);
    });
    return requests_;
  }

  // A remote colour caller on COM1 over FOSSIL port 0.
  sim::SimFossil& open_remote() {
    // The driver must be in place before door_open looks for it. EXPECT is used since ASSERT works
    // only in functions that return void. The bytes sent while opening are taken out here, so a
    // test sees just what its own steps send.
    fossil_ = std::make_unique<sim::SimFossil>(pc(), 0);
    std::string path = write("door.sys", door_sys("COM1:"));
    EXPECT_EQ(door.door_open(path, "PORT:F:1"), DOOR_OK);
    fossil_->take_sent();
    return *fossil_;
  }

  // Rows are numbered from 1 to 25 and searched one at a time, so a text that wraps onto the next
  // row is not found.
  bool screen_shows(std::string_view text) const {
    for (int row = 1; row <= 25; ++row) {
      if (sim.machine.row_text(row).find(text) != std::string::npos) return true;
    }
    return false;
  }

  pc::Pc& pc() { return sim.machine.pc(); }

  // Members are destroyed in reverse order: with sim declared before fossil_, the driver goes
  // before the machine it was made on. The door reference is bound to a part of sim, so it too has
  // to come after it.
  test::SimDoor sim;
  Door& door = sim.door;
  test::TempDir dir_;
  std::unique_ptr<sim::SimFossil> fossil_;
  std::vector<std::uint16_t> requests_;
};

// --- The kind of drop file, from its name ---

// Only the file name at the end of the path tells the kind; a BBS's folders (a node folder, a
// folder named after the BBS) never do. A path such as /bbs/PCBOARD/node1/DOOR.SYS was once read
// as PCBOARD.SYS because the whole path was searched; it is a DOOR.SYS.
TEST_F(DoorOpenTest, TheKindIsToldFromTheFileNameInItsOrder) {
  // A node_text of three blanks is the starting value and means that the file name gave no node.
  struct Case {
    std::string path;
    DoorOpenResult result;
    DropFileKind kind;
    std::string node_text;
  };
  // A path whose name is recognised ends in DOOR_ERR_OPEN, because no such file is there; an
  // unknown name ends in DOOR_ERR_BAD_NAME. The kind alone cannot tell these apart, since it reads
  // DOOR_SYS after a bad name too. The node is whatever character follows DORINFO: 3 for
  // DORINFO3.DEF, a dot for dorinfo.def and nothing for a bare dorinfo.
  const Case cases[] = {
      {"/bbs/node1/door.sys", DOOR_ERR_OPEN, DropFileKind::DOOR_SYS, "   "},
      {"/bbs/pcboard/door.sys", DOOR_ERR_OPEN, DropFileKind::DOOR_SYS, "   "},
      {"/bbs/PCBOARD/node1/DOOR.SYS", DOOR_ERR_OPEN, DropFileKind::DOOR_SYS, "   "},
      {"C:\\PCBOARD\\NODE1\\DOOR.SYS", DOOR_ERR_OPEN, DropFileKind::DOOR_SYS, "   "},
      {"/bbs/PCBOARD.SYS", DOOR_ERR_OPEN, DropFileKind::PCBOARD_SYS, "   "},
      {"/bbs/callinfo.bbs/dorinfo1.def", DOOR_ERR_OPEN, DropFileKind::DORINFO_DEF, "1"},
      {"/bbs/door.sys/dorinfo1.def", DOOR_ERR_OPEN, DropFileKind::DORINFO_DEF, "1"},
      {"/bbs/DORINFO3.DEF", DOOR_ERR_OPEN, DropFileKind::DORINFO_DEF, "3"},
      {"/bbs/dorinfo9/dorinfo3.def", DOOR_ERR_OPEN, DropFileKind::DORINFO_DEF, "3"},
      {"/bbs/dorinfo.def", DOOR_ERR_OPEN, DropFileKind::DORINFO_DEF, "."},
      {"/bbs/dorinfo", DOOR_ERR_OPEN, DropFileKind::DORINFO_DEF, ""},
      {"/bbs/generic.sys", DOOR_ERR_OPEN, DropFileKind::GENERIC_SYS, "   "},
      {"/sbbs/node1/DOOR32.SYS", DOOR_ERR_OPEN, DropFileKind::DOOR32_SYS, "   "},
      {"/enigma/drop/node2/door32.sys", DOOR_ERR_OPEN, DropFileKind::DOOR32_SYS, "   "},
      {"/bbs/door.sys/node1", DOOR_ERR_BAD_NAME, DropFileKind::DOOR_SYS, "   "},
      {"/bbs/pcboard/", DOOR_ERR_BAD_NAME, DropFileKind::DOOR_SYS, "   "},
      {"", DOOR_ERR_BAD_NAME, DropFileKind::DOOR_SYS, "   "},
  };
  for (const Case& k : cases) {
    test::SimDoor fresh;
    // The case is const and door_open changes its argument, so it gets a copy.
    std::string path = k.path;
    EXPECT_EQ(fresh.door.door_open(path), k.result) << k.path;
    EXPECT_EQ(fresh.door.call.drop_file_kind, k.kind) << k.path;
    EXPECT_EQ(fresh.door.caller.node_text, k.node_text) << k.path;
  }
}

TEST_F(DoorOpenTest, ThePathIsUpperCasedInPlace) {
  std::string path = "c:\\bbs\\door.sys";
  // The result is left unchecked: upper-casing and telling the kind do not depend on the file
  // being there.
  door.door_open(path);
  EXPECT_EQ(path, "C:\\BBS\\DOOR.SYS");
  EXPECT_EQ(door.call.drop_file_kind, DropFileKind::DOOR_SYS);
}

TEST_F(DoorOpenTest, TheDropFileIsFoundWhateverCaseTheBbsUsed) {
  // Folder and file name both differ in case between disk and request, so the search has to match
  // more than the last part of the path. The caller's name shows that the file was really read.
  const std::pair<std::string, std::string> cases[] = {{"NODE1/DOOR.SYS", "node1/door.sys"},
                                                       {"node2/door.sys", "NODE2/DOOR.SYS"},
                                                       {"Node3/Door.Sys", "node3/door.sys"}};
  for (const auto& [on_disk, named] : cases) {
    write(on_disk, door_sys("COM0:"));
    test::SimDoor fresh;
    std::string path = (dir_ / named).string();
    EXPECT_EQ(fresh.door.door_open(path), DOOR_OK) << named;
    EXPECT_EQ(fresh.door.caller.user_name, "John Caller") << named;
  }
}

// --- A local call ---

TEST_F(DoorOpenTest, ALocalCallOpensOnTheLocalScreenAndRecordsItsStart) {
  std::string path = write("door.sys", door_sys("COM0:"));
  int refreshes = 0;
  // The callback has to be set before door_open, or the drawing done during the open would not be
  // counted.
  door.set_status_refresh([&] { ++refreshes; });
  ASSERT_EQ(door.door_open(path), DOOR_OK);
  EXPECT_TRUE(door.is_open());
  EXPECT_EQ(door.state().local_mode, 1);
  EXPECT_EQ(door.caller.connect_speed, "Local");
  EXPECT_EQ(door.call.start_date, "12/22/26");
  EXPECT_EQ(door.call.start_time, "12:00:00");
  EXPECT_EQ(door.caller.logon_time, "12:00");
  EXPECT_EQ(door.screen().local_get_attr(), 7);
  EXPECT_TRUE(door.screen().hooks_installed());
  EXPECT_EQ(refreshes, 1);  // the status line is drawn at open
}

TEST_F(DoorOpenTest, ALocalSpeedOverridesAPortOption) {
  // PORT:3F8 and PORT:2F8:9 are refused by parse_port_option when it is called directly, but here
  // they still give DOOR_OK: a drop file that says local makes the option irrelevant, even a
  // malformed one.
  for (const char* option : {"PORT:3F8", "PORT:F:1", "PORT:2F8:9"}) {
    test::SimDoor fresh;
    std::string path = write("door.sys", door_sys("COM0:"));
    EXPECT_EQ(fresh.door.door_open(path, option), DOOR_OK) << option;
    EXPECT_EQ(fresh.door.state().local_mode, 1) << option;
    EXPECT_EQ(fresh.door.state().fossil_mode, 0) << option;
  }
}

TEST_F(DoorOpenTest, ReaderFailuresAreReturnedAndLeaveTheDoorClosed) {
  // The name is good and the file opens, but it holds no text, so the failure comes from the
  // reader and not from the name or the path.
  std::string empty = write("door.sys", "");
  EXPECT_EQ(door.door_open(empty), DOOR_ERR_READ);
  EXPECT_FALSE(door.is_open());
  EXPECT_FALSE(door.screen().hooks_installed());
}

// In drop-file mode 2 the game has read DOOR.SYS itself; door_open keeps what it filled.
TEST_F(DoorOpenTest, APrereadCallKeepsTheGamesValuesAndItsPath) {
  // These values must be filled before door_open, which opens no file in this mode. The path names
  // nothing on disk and also keeps its lower case, unlike the paths of the other kinds. The speed
  // text Local is what makes the call local.
  door.call.game_reads_drop_file = 1;
  door.caller.com_port = 0;
  door.caller.connect_speed = "Local";
  door.caller.minutes_left = 45;
  std::string path = "/bbs/node1/door.sys";
  ASSERT_EQ(door.door_open(path), DOOR_OK);
  EXPECT_EQ(path, "/bbs/node1/door.sys");
  EXPECT_EQ(door.call.drop_file_kind, DropFileKind::PREREAD);
  EXPECT_EQ(door.caller.minutes_left, 45);
  EXPECT_EQ(door.state().local_mode, 1);
  EXPECT_EQ(door.state().local_display_on, 1);
}

// --- DOOR32.SYS ---

// Synchronet writes node1/DOOR32.SYS with LF line ends; the caller's socket is handed on
// through the FOSSIL path.
TEST_F(DoorOpenTest, ASynchronetDoor32SysInItsNodeFolderOpensARemoteCall) {
  // FOSSIL ports count from 0 and the PORT option from 1, so PORT:F:1 reaches the driver made here
  // for port 0.
  fossil_ = std::make_unique<sim::SimFossil>(pc(), 0);
  write("node1/DOOR32.SYS", test::Door32Sys::synchronet().text());
  std::string path = (dir_ / "node1/DOOR32.SYS").string();
  ASSERT_EQ(door.door_open(path, "PORT:F:1"), DOOR_OK);
  EXPECT_EQ(door.call.drop_file_kind, DropFileKind::DOOR32_SYS);
  EXPECT_EQ(door.state().local_mode, 0);
  EXPECT_EQ(door.state().fossil_mode, 1);
  // A com_port of 0 does not make this call local as it would with DOOR.SYS; the comm type on the
  // file's first line decides.
  EXPECT_EQ(door.caller.com_port, 0);
  EXPECT_EQ(door.caller.comm_type, COMM_TELNET);
  EXPECT_EQ(door.caller.comm_handle, 11);
  EXPECT_EQ(door.caller.user_name, "NIGHTOWL");
  EXPECT_EQ(door.caller.minutes_left, 45);
  EXPECT_EQ(door.caller.logon_time, "12:00");
}

// ENiGMA writes drop/node2/door32.sys in lower case; a sysop may have written either case.
TEST_F(DoorOpenTest, AnEnigmaDoor32SysIsFoundWhateverCaseTheSysopWrote) {
  write("drop/node2/door32.sys", test::Door32Sys::enigma().text("\r\n"));
  for (const char* named : {"drop/node2/door32.sys", "drop/node2/DOOR32.SYS"}) {
    test::SimDoor fresh;
    // The driver is declared after the door it serves, so it is destroyed first at the end of each
    // round.
    sim::SimFossil fossil(fresh.machine.pc(), 0);
    std::string path = (dir_ / named).string();
    ASSERT_EQ(fresh.door.door_open(path, "PORT:F:1"), DOOR_OK) << named;
    EXPECT_EQ(fresh.door.call.drop_file_kind, DropFileKind::DOOR32_SYS) << named;
    EXPECT_EQ(fresh.door.caller.comm_handle, -1) << named;
    EXPECT_EQ(fresh.door.caller.user_name, "leem") << named;
    EXPECT_EQ(fresh.door.caller.node_text, "2") << named;
  }
}

// A DOOR32.SYS of comm type 0 says the call is local; it names no line of its own, so a PORT
// option still puts the call on the port it names (a DOOR.SYS-family "Local" speed does not let
// it).
TEST_F(DoorOpenTest, ADoor32SysOfCommTypeZeroIsALocalCallUnlessAPortOptionNamesALine) {
  std::string path = write("node1/DOOR32.SYS", test::Door32Sys::synchronet_stdio().text());
  ASSERT_EQ(door.door_open(path), DOOR_OK);
  EXPECT_EQ(door.state().local_mode, 1);
  EXPECT_EQ(door.state().fossil_mode, 0);
  EXPECT_EQ(door.caller.connect_speed, "Local");
  EXPECT_EQ(door.caller.comm_handle, -1);

  // The second half repeats the call on a new door with a driver and a PORT option; the same file
  // now gives a remote call.
  test::SimDoor fresh;
  sim::SimFossil fossil(fresh.machine.pc(), 0);
  std::string again = write("node1/DOOR32.SYS", test::Door32Sys::synchronet_stdio().text());
  ASSERT_EQ(fresh.door.door_open(again, "PORT:F:1"), DOOR_OK);
  EXPECT_EQ(fresh.door.state().local_mode, 0);
  EXPECT_EQ(fresh.door.state().fossil_mode, 1);
}

TEST_F(DoorOpenTest, TheGameCanAskForTheRealNameOfADoor32SysCaller) {
  std::string path = write("node1/DOOR32.SYS", test::Door32Sys::synchronet_stdio().text());
  // The choice of name is made while the file is read, so the flag has to be set before door_open.
  door.call.use_real_name = 1;
  ASSERT_EQ(door.door_open(path), DOOR_OK);
  EXPECT_EQ(door.caller.user_name, "Dana Whitlock");
}

// --- The PORT option ---

TEST_F(DoorOpenTest, PortOptionsForAUart) {
  struct Case {
    std::string word;
    DoorOpenResult result;
    std::uint16_t base, irq;
    std::uint8_t vector, mask;
  };
  // The vector is 8 plus the IRQ and the mask is 1 shifted left by the IRQ: IRQ 4 gives 0Ch and
  // 10h, IRQ 7 gives 0Fh and 80h. That holds for IRQs up to 7, and 8 and 9 are refused. A base
  // without an IRQ, or a third number, is refused as well.
  const Case cases[] = {{"PORT:3F8:4", DOOR_OK, 0x3F8, 4, 0x0C, 0x10},
                        {"port:2f8:3", DOOR_OK, 0x2F8, 3, 0x0B, 0x08},
                        {"PORT:2E8:7", DOOR_OK, 0x2E8, 7, 0x0F, 0x80},
                        {"PORT:3F8", DOOR_ERR_PORT_OPTION, 0, 0, 0, 0},
                        {"PORT:3F8:4:1", DOOR_ERR_PORT_OPTION, 0, 0, 0, 0},
                        {"PORT:2F8:9", DOOR_ERR_PORT_OPTION, 0, 0, 0, 0},
                        {"PORT:2F8:8", DOOR_ERR_PORT_OPTION, 0, 0, 0, 0}};
  for (const Case& k : cases) {
    test::SimDoor fresh;
    EXPECT_EQ(fresh.door.parse_port_option(k.word, std::nullopt), k.result) << k.word;
    const DoorState& st = fresh.door.state();
    // A refused option stores none of its parts: PORT:2F8:9 leaves even the base at 0, and the
    // door stays in local mode.
    EXPECT_EQ(st.uart_base, k.base) << k.word;
    EXPECT_EQ(st.uart_irq, k.irq) << k.word;
    EXPECT_EQ(st.uart_vector, k.vector) << k.word;
    EXPECT_EQ(st.uart_irq_mask, k.mask) << k.word;
    EXPECT_EQ(st.port_from_option, k.result == DOOR_OK ? 1 : 0) << k.word;
    EXPECT_EQ(st.local_mode, k.result == DOOR_OK ? 0 : 1) << k.word;
  }
}

TEST_F(DoorOpenTest, WordTwoIsLookedAtBeforeWordOneAndAWordWithoutPortIsNoOption) {
  // The arguments are word one and word two in that order, so the base 2F8h shows that the second
  // won.
  EXPECT_EQ(door.parse_port_option("PORT:3F8:4", "PORT:2F8:3"), DOOR_OK);
  EXPECT_EQ(door.state().uart_base, 0x2F8);
  test::SimDoor fresh;
  // Words that are not PORT options are passed over without an error; port_from_option, not the
  // result, tells whether an option was taken.
  EXPECT_EQ(fresh.door.parse_port_option("/N", "COM1"), DOOR_OK);
  EXPECT_EQ(fresh.door.state().port_from_option, 0);
  EXPECT_EQ(fresh.door.parse_port_option(std::nullopt, std::nullopt), DOOR_OK);
}

TEST_F(DoorOpenTest, AFossilOptionWithNoDriverFailsAfterTwoAttempts) {
  const auto& requests = watch_serial_requests();
  std::string path = write("door.sys", door_sys("COM2:"));
  EXPECT_EQ(door.door_open(path, "PORT:F:2"), DOOR_ERR_NO_FOSSIL);
  // The door asks with AX 1C00h first and falls back to 0400h. fossil_port keeps the 1 made from
  // F:2 after both fail, so it does not show that a driver was found; fossil_mode does.
  EXPECT_EQ(requests, (std::vector<std::uint16_t>{0x1C00, 0x0400}));
  EXPECT_EQ(door.state().fossil_mode, 0);
  EXPECT_EQ(door.state().local_mode, 1);
  EXPECT_EQ(door.state().fossil_port, 1);
  EXPECT_FALSE(door.is_open());
}

TEST_F(DoorOpenTest, AFossilDriverIsFoundAndReleasedWithTheMatchingRequest) {
  for (bool only_0400 : {false, true}) {
    test::SimDoor fresh;
    sim::SimFossil fossil(fresh.machine.pc(), 0);
    // A driver that answers only 0400h makes the door ask twice. It must then be released with
    // 0500h instead of 1D00h, so the door has to remember which request succeeded.
    fossil.answer_only_0400(only_0400);
    std::string path = write("door.sys", door_sys("COM1:"));
    ASSERT_EQ(fresh.door.door_open(path, "PORT:F:1"), DOOR_OK);
    EXPECT_EQ(fossil.init_requests, only_0400 ? 2 : 1);
    EXPECT_EQ(fresh.door.state().fossil_mode, 1);
    EXPECT_EQ(fresh.door.state().port_open, 1);
    EXPECT_EQ(fresh.door.state().local_mode, 0);
    fresh.door.door_close();
    EXPECT_EQ(fossil.released_with, only_0400 ? 0x0500 : 0x1D00);
  }
}

// --- Closing ---

TEST_F(DoorOpenTest, TheClosingMessageOfEachExitReasonGoesToTheCallerInTheExitColour) {
  const std::pair<ExitReason, std::string> cases[] = {
      {EXIT_NORMAL, "Returning to system, Please wait...      \r\n"},
      {EXIT_CARRIER_LOST, "\r\n\aCARRIER LOST!!"},
      {EXIT_KEYBOARD_TIMEOUT, "\r\n\aAutomatic disconnect, Keyboard Timeout!"},
      {EXIT_SYSOP, "\r\n\aSysop has requested your return to the board..."},
      {EXIT_TIME_EXPIRED, "\r\n\a Returning to system, time Expired!"}};
  for (const auto& [reason, message] : cases) {
    test::SimDoor fresh;
    sim::SimFossil fossil(fresh.machine.pc(), 0);
    std::string path = write("door.sys", door_sys("COM1:"));
    ASSERT_EQ(fresh.door.door_open(path, "PORT:F:1"), DOOR_OK);
    // Colour 10 is 8 plus 2: the 8 becomes the bold 1 and the 2 becomes green, 32, which gives the
    // sequence ESC[1;32m expected below.
    fresh.door.call.exit_color = 10;
    fresh.door.state().exit_reason = reason;
    fossil.take_sent();
    fresh.door.door_close();
    // A new line and the colour come before the message whatever the reason. The messages other
    // than the normal one begin with a line end of their own, so they stand one line lower, and
    // they ring the bell.
    EXPECT_EQ(fossil.take_sent(), "\r\n\x1b[1;32m" + message) << int(reason);
    EXPECT_FALSE(fresh.door.is_open());
  }
}

TEST_F(DoorOpenTest, AMonochromeCallerGetsNoColourBeforeTheMessage) {
  fossil_ = std::make_unique<sim::SimFossil>(pc(), 0);
  std::string path = write("door.sys", door_sys("COM1:", "NG"));
  ASSERT_EQ(door.door_open(path, "PORT:F:1"), DOOR_OK);
  fossil_->take_sent();
  door.door_close();
  // The leading line end stays; just the colour sequence is left out.
  EXPECT_EQ(fossil_->take_sent(), "\r\nReturning to system, Please wait...      \r\n");
}

TEST_F(DoorOpenTest, ALocalCallShowsItsClosingMessageOnTheLocalScreen) {
  std::string path = write("door.sys", door_sys("COM0:"));
  ASSERT_EQ(door.door_open(path), DOOR_OK);
  door.state().exit_reason = EXIT_SYSOP;
  door.door_close();
  EXPECT_TRUE(screen_shows("Sysop has requested your return to the board..."));
  EXPECT_FALSE(door.screen().hooks_installed());
}

TEST_F(DoorOpenTest, ALostLineShowsCarrierLostLocallyAndTakesTheModemOffHook) {
  sim::SimFossil& fossil = open_remote();
  door.call.offhook_on_carrier_loss = 1;
  // The lost line is set by hand and no exit reason is given: door_close has to work out
  // EXIT_CARRIER_LOST itself and turn the local display back on to show it.
  door.state().remote_down = 1;
  door.state().local_display_on = 0;
  const std::uint64_t start = sim.machine.clock().now_ms();
  std::vector<bool> dtr_seen;
  for (std::uint64_t at : {1000, 2500}) {
    // The samples run while door_close lets simulated time pass. DTR is read 1 second and 2.5
    // seconds after the start, on either side of the moment it is raised again.
    sim.machine.clock().at(start + at, [&] { dtr_seen.push_back(fossil.dtr); });
  }
  door.door_close();
  EXPECT_EQ(dtr_seen, (std::vector<bool>{false, true}));  // low for 2 s, then high again
  EXPECT_GE(sim.machine.clock().now_ms() - start, 3000u);
  EXPECT_EQ(fossil.take_sent(), "ATH1\r");  // the modem command, and nothing for the caller
  EXPECT_EQ(door.state().exit_reason, EXIT_CARRIER_LOST);
  EXPECT_EQ(door.state().local_display_on, 1);
  EXPECT_TRUE(screen_shows("CARRIER LOST!!"));
}

TEST_F(DoorOpenTest, ABlockedTransmitterKeepsItsReasonAndIsNotHungUp) {
  sim::SimFossil& fossil = open_remote();
  door.call.offhook_on_carrier_loss = 1;
  door.state().remote_down = 1;
  // tx_blocked outweighs remote_down: the reason already set stays, no modem command goes out
  // although the off-hook flag is on, and the clock does not move.
  door.state().tx_blocked = 1;
  door.state().exit_reason = EXIT_KEYBOARD_TIMEOUT;
  const std::uint64_t start = sim.machine.clock().now_ms();
  door.door_close();
  EXPECT_EQ(door.state().exit_reason, EXIT_KEYBOARD_TIMEOUT);
  EXPECT_EQ(fossil.take_sent(), "");
  EXPECT_EQ(sim.machine.clock().now_ms(), start);
  EXPECT_TRUE(screen_shows("Automatic disconnect, Keyboard Timeout!"));
}

TEST_F(DoorOpenTest, CallEndedIsHeldAtZeroWhileThePortIsReleased) {
  open_remote();
  std::vector<std::uint16_t> ended_at_drain;
  const pc::Handler previous = pc().dos_get_vector(pc::Pc::kSerialVector);
  // The handler notes call_ended at the moment of the drain request, because the value is back at
  // 1 once door_close returns. Comparing the whole vector also proves that exactly one drain was
  // asked for.
  pc().dos_set_vector(pc::Pc::kSerialVector, [&, previous](pc::Regs& r) {
    if (r.ah() == pc::fossil::kDrainOutput) ended_at_drain.push_back(door.state().call_ended);
    previous(r);
  });
  door.state().call_ended = 1;
  door.door_close();
  EXPECT_EQ(ended_at_drain, std::vector<std::uint16_t>{0});
  EXPECT_EQ(door.state().call_ended, 1);
}

TEST_F(DoorOpenTest, CtrlBreakEndsTheCallWithTheNormalMessage) {
  sim::SimFossil& fossil = open_remote();
  sim.machine.console().queue_break();
  // The queued break takes effect when the door next looks for a key, so this call is needed
  // before call_ended can be true.
  door.door_inkey();
  EXPECT_TRUE(door.call_ended());
  door.door_close();
  EXPECT_NE(fossil.take_sent().find("Returning to system, Please wait..."), std::string::npos);
}

}  // namespace
}  // namespace qpool::door
