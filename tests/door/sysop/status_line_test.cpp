// The status bar on rows 24 and 25 of the sysop's screen, read back cell by cell.
#include "door/sysop/status_line.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "door/call/drop_file_kinds.hpp"
#include "door/sysop/sysop_keys.hpp"
#include "support/drop_file_text.hpp"
#include "support/sim_door.hpp"
#include "support/temp_dir.hpp"

namespace qpool::door {
namespace {

// Text-mode attribute bytes hold the background in the high digit and the foreground in the low
// one, so 0x70 is black on light grey and 0x0B is bright cyan on black. 0xF0 is the bar's colour
// with the top bit set.
constexpr std::uint8_t kBar = 0x70;
constexpr std::uint8_t kNode = 0x0B;
constexpr std::uint8_t kHighlight = 0xF0;

// An 80-column row of blanks with each text placed at its 1-based column.
std::string row_of(std::initializer_list<std::pair<int, std::string>> texts) {
  // Equal lengths go out and in, so the row stays 80 long while each text fits: {69, "14:07
  // 14:02"} fills columns 69 to 79. A text running past column 80 lengthens the string, and the
  // comparison then fails. Column 0 would make replace throw.
  std::string row(80, ' ');
  for (const auto& [col, text] : texts)
    row.replace(static_cast<std::size_t>(col - 1), text.size(), text);
  return row;
}

class StatusLineTest : public ::testing::Test {
 protected:
  // The clock is fixed so that the bar's time is known: 14:07:33 is drawn as 14:07. The keys are
  // attached here because poll_key relies on the door's poll handing them over.
  StatusLineTest() {
    sim.machine.clock().set_start(pc::WallTime{2026, 12, 22, 14, 7, 33, 0});
    keys.attach();
  }

  // A remote DOOR.SYS call of JOHN DOE of DALLAS on node 1, as the drop file gives it.
  void door_sys_caller() {
    sim.wire_remote();
    CallerInfo& c = sim.door.caller;
    c.user_name = "JOHN DOE";
    c.city = "DALLAS";
    c.node_text = "1";
    // The two speeds differ so that a mix-up shows: the main page draws 2400, while the port page
    // gives 19200 as the DTE baud and 2400 as the carrier.
    c.connect_speed = "2400";
    c.dte_speed = "19200";
    c.error_corrected = 1;
    c.security_text = "100";
    c.logon_time = "14:02";
    sim.door.call.drop_file_kind = DropFileKind::DOOR_SYS;
    sim.door.call.start_date = "12/22/26";
  }

  void pcboard_caller() {
    door_sys_caller();
    sim.door.call.drop_file_kind = DropFileKind::PCBOARD_SYS;
    // The flag keys write into byte 8 of this image, where a blank stands for no flag, so it has
    // to exist and start blank.
    sim.door.call.pcboard_image.bytes.assign(128, ' ');
  }

  std::string row(int r) { return sim.machine.row_text(r); }
  std::uint8_t attr(int r, int c) { return sim.machine.cell(r, c).attr; }
  // Columns are 1-based and both ends are included. EXPECT rather than ASSERT lets one run report
  // every cell that differs.
  void expect_attr(int r, int first, int last, std::uint8_t want) {
    for (int c = first; c <= last; ++c) EXPECT_EQ(attr(r, c), want) << "row " << r << " col " << c;
  }
  // A result of 0 means that the key was taken; a key left to the game comes back as its own
  // value.
  std::uint16_t poll_key(std::uint16_t key) {
    sim.machine.press(key);
    return sim.door.door_inkey();
  }

  // Members are built in the order of declaration, and the keys take a reference to sim.door, so
  // sim has to stay first.
  test::SimDoor sim;
  SysopKeys keys{sim.door};
  StatusLine& status() { return keys.status(); }
};

TEST_F(StatusLineTest, DoorSysCallerOnTheMainPage) {
  door_sys_caller();
  // Only the flag is set here, so this covers the path by which a poll notices a due redraw. Most
  // tests below call refresh_status directly.
  sim.door.state().status_refresh_due = 1;
  EXPECT_EQ(sim.door.door_inkey(), 0);  // the poll redraws the bar
  EXPECT_EQ(row(24), row_of({{1, "1 (2400E) JOHN DOE - DALLAS"}, {69, "14:07 14:02"}}));
  EXPECT_EQ(row(25),
            row_of({{1, "12/22/26  Sec=100"}, {46, "ALT-H=Help"}, {60, "THE QUORVANDALE POOL"}}));
  expect_attr(24, 1, 2, kNode);
  expect_attr(24, 3, 80, kBar);
  // The title's 20 characters fill columns 60 to 79. Column 80 is left out because the main page
  // does not draw it and nothing has blanked the row beforehand.
  expect_attr(25, 1, 79, kBar);
  EXPECT_EQ(sim.door.state().status_refresh_due, 0);
  EXPECT_EQ(sim.door.state().status_line_drawing, 0);
}

TEST_F(StatusLineTest, PcboardSysopWithFlagsShowsNoSecurity) {
  pcboard_caller();
  CallerInfo& c = sim.door.caller;
  // With this record number the bar says SYSOP, although user_name is still JOHN DOE.
  c.user_record = 1;
  c.caller_alarm_on = 1;
  c.page_bell_on = 1;
  c.printer_on = 1;
  status().refresh_status();
  EXPECT_EQ(row(24), row_of({{1, "1 (2400E) SYSOP - DALLAS"}, {69, "14:07 14:02"}}));
  // The security text is still "100" but is not drawn. Ten blanks follow the eight characters of
  // the date, so (A) starts at column 19.
  EXPECT_EQ(row(25), row_of({{1, "12/22/26          (A)(B)(P)"},
                             {46, "ALT-H=Help"},
                             {60, "THE QUORVANDALE POOL"}}));
  expect_attr(24, 1, 2, kNode);
}

TEST_F(StatusLineTest, OldLayoutPcboardShowsTheNodeInTheBarColour) {
  pcboard_caller();
  sim.door.call.pcboard_old_layout = 1;
  status().refresh_status();
  expect_attr(24, 1, 80, kBar);
}

TEST_F(StatusLineTest, LocalCallShowsLocalWithoutErrorCorrection) {
  door_sys_caller();
  sim.door.state().local_mode = 1;
  // error_corrected is still 1 from the set-up, so the missing E after "Local" comes from the kind
  // of call and not from the flag.
  sim.door.caller.connect_speed = "Local";
  status().refresh_status();
  EXPECT_EQ(row(24), row_of({{1, "1 (Local) JOHN DOE - DALLAS"}, {69, "14:07 14:02"}}));
  // Starting one page early makes next_status_page land on the port page, which is then drawn
  // without passing through the others.
  status().status_page = STATUS_COM - 1;
  status().next_status_page();
  EXPECT_EQ(row(25).substr(19, 14), " Uart   : N/A ");
}

TEST_F(StatusLineTest, GenericSysHasNoSpeedAndABarColouredNode) {
  door_sys_caller();
  sim.door.call.drop_file_kind = DropFileKind::GENERIC_SYS;
  // An empty city takes its " - " separator with it, leaving the name alone on the row.
  sim.door.caller.city.clear();
  sim.door.caller.page_bell_on = 1;
  status().refresh_status();
  EXPECT_EQ(row(24), row_of({{1, "1 JOHN DOE"}, {69, "14:07 14:02"}}));
  EXPECT_EQ(
      row(25),
      row_of({{1, "12/22/26          (B)"}, {46, "ALT-H=Help"}, {60, "THE QUORVANDALE POOL"}}));
  expect_attr(24, 1, 80, kBar);
}

TEST_F(StatusLineTest, EmptyNodeTextStartsAtColumnOne) {
  door_sys_caller();
  // With no node text the blank after it goes too, and so does the node colour: columns 1 and 2
  // belong to the bar.
  sim.door.caller.node_text.clear();
  status().refresh_status();
  EXPECT_EQ(row(24), row_of({{1, "(2400E) JOHN DOE - DALLAS"}, {69, "14:07 14:02"}}));
  expect_attr(24, 1, 80, kBar);
}

// The main page of every kind of drop file, for one caller with all three flags on.
TEST_F(StatusLineTest, EachKindOfDropFileHasItsMainPage) {
  struct Case {
    DropFileKind kind;
    std::string row24, row25;
    std::uint8_t node_attr;
  };
  const std::string speed = "1 (2400E) JOHN DOE - DALLAS";
  const std::string flags = "12/22/26          (A)(B)(P)";
  const std::string security = "12/22/26  Sec=110";
  // The kinds differ in three ways: whether the speed is drawn, whether row 25 has security or
  // flags, and the node's colour. PREREAD alone shows both security and flags, and its 30 is the
  // numeric level where the others draw the text "110". Its flags start at column 27, ten blanks
  // after "Sec=30".
  const Case cases[] = {
      {DropFileKind::PCBOARD_SYS, speed, flags, kNode},
      {DropFileKind::CALLINFO_BBS, speed, security, kNode},
      {DropFileKind::DORINFO_DEF, speed, security, kNode},
      {DropFileKind::DOOR_SYS, speed, security, kNode},
      {DropFileKind::GENERIC_SYS, "1 JOHN DOE - DALLAS", flags, kBar},
      {DropFileKind::DOOR32_SYS, speed, security, kNode},
      {DropFileKind::PREREAD, speed, "12/22/26  Sec=30          (A)(B)(P)", kNode},
  };
  ASSERT_EQ(std::size(cases), drop_file_kinds().size());  // a new kind gets its row here too
  for (const Case& k : cases) {
    SCOPED_TRACE(kind_row(k.kind).name);
    // A new machine for each kind keeps cells drawn for the previous one from passing as this
    // one's.
    test::SimDoor fresh;
    fresh.machine.clock().set_start(pc::WallTime{2026, 12, 22, 14, 7, 33, 0});
    fresh.wire_remote();
    CallerInfo& c = fresh.door.caller;
    c.user_name = "JOHN DOE";
    c.city = "DALLAS";
    c.node_text = "1";
    c.connect_speed = "2400";
    c.error_corrected = 1;
    c.logon_time = "14:02";
    // The text and the level differ only to show which of them is drawn.
    c.security_text = "110";
    c.security_level = 30;
    c.caller_alarm_on = c.page_bell_on = c.printer_on = 1;
    fresh.door.call.drop_file_kind = k.kind;
    fresh.door.call.start_date = "12/22/26";
    fresh.door.call.pcboard_image.bytes.assign(128, ' ');
    // The bar is built straight on the door here, without SysopKeys, so drawing it does not depend
    // on the keys being attached.
    StatusLine status(fresh.door);
    status.refresh_status();
    EXPECT_EQ(fresh.machine.row_text(24), row_of({{1, k.row24}, {69, "14:07 14:02"}}));
    EXPECT_EQ(fresh.machine.row_text(25),
              row_of({{1, k.row25}, {46, "ALT-H=Help"}, {60, "THE QUORVANDALE POOL"}}));
    EXPECT_EQ(fresh.machine.cell(24, 1).attr, k.node_attr);
    EXPECT_EQ(fresh.machine.cell(24, 3).attr, kBar);
  }
}

// From the file to the bar: a DOOR32.SYS caller is shown as a DOOR.SYS caller, with the
// security level of line 8.
TEST_F(StatusLineTest, ADoor32SysCallerIsShownAsADoorSysCaller) {
  test::TempDir dir;
  dir.write("node1/DOOR32.SYS", test::Door32Sys::synchronet_stdio().text());
  std::string path = (dir / "node1/DOOR32.SYS").string();
  ASSERT_EQ(sim.door.door_open(path), DOOR_OK);
  // door_sys_caller is not used, so everything shown comes from opening the file. Both times are
  // 14:07, the fixture's clock, not the 14:02 of the other tests.
  EXPECT_EQ(row(24), row_of({{1, "1 (Local) NIGHTOWL"}, {69, "14:07 14:07"}}));
  EXPECT_EQ(row(25),
            row_of({{1, "12/22/26  Sec=90"}, {46, "ALT-H=Help"}, {60, "THE QUORVANDALE POOL"}}));
  expect_attr(24, 1, 2, kNode);
}

TEST_F(StatusLineTest, AltHGoesThroughHelpAndPortBackToMain) {
  door_sys_caller();
  sim.door.state().dtr_on = 1;
  status().refresh_status();
  const std::string main24 = row(24);

  EXPECT_EQ(poll_key(sysop_key_value::kAltH), 0);
  // The whole row is compared, which also proves that the main page's clock at column 69 was
  // erased.
  EXPECT_EQ(row(24), row_of({{1, "1  Alt ->  N=Next X=DOS H=Com port status"}}));
  EXPECT_EQ(
      row(25),
      row_of({{3, " F3=Print F4=Page F5=Shell F7=CallAlarm F8=Exit Door F9=Screen F10=Chat"}}));

  EXPECT_EQ(poll_key(sysop_key_value::kAltH), 0);
  EXPECT_EQ(row(24),
            row_of({{1, "1  DTE Baud: 19200"}, {20, " ErrCorr: Yes"}, {50, " CTS: 1 DCD: 1"}}));
  // Only columns 1 to 49 are compared here, since the full row also carries the modem lines. The
  // next check reads those from column 50.
  EXPECT_EQ(row(25).substr(0, 49),
            row_of({{3, " Carrier : 2400"}, {20, " Uart   : 8250/16450"}}).substr(0, 49));
  EXPECT_EQ(row(25).substr(49, 14), " DSR: 1 DTR: 1");

  EXPECT_EQ(poll_key(sysop_key_value::kAltH), 0);
  EXPECT_EQ(row(24), main24);
  EXPECT_EQ(status().status_page, STATUS_MAIN);
}

TEST_F(StatusLineTest, PortPageShowsHeldLinesAsZero) {
  door_sys_caller();
  // Only the carrier is dropped, so DCD must turn to 0 while CTS stays at 1.
  sim.fossil_->set_carrier(false);
  sim.door.caller.error_corrected = 0;
  status().status_page = STATUS_COM - 1;
  status().next_status_page();
  EXPECT_EQ(row(24),
            row_of({{1, "1  DTE Baud: 19200"}, {20, " ErrCorr: No"}, {50, " CTS: 1 DCD: 0"}}));
}

// The port page of a call on the UART reads the chip and the driver as they stand.
TEST(StatusLinePortPage, ShowsTheUartTheModemLinesAndTheDriversFlow) {
  using Chip = pc::Uart16550::Chip;
  struct Case {
    Chip chip;
    bool cts, carrier;
    std::uint8_t xoff;
    std::uint16_t overflow;
    std::string uart, row24_lines, row25_lines;
    bool flow, queue_full;
  };
  // The second case has an overflow of 0x100, which is not zero but has a zero low byte, and
  // expects no TQUEUE FULL; the third has 3 and expects it. A check of the whole 16-bit value
  // would fail the second case.
  const Case cases[] = {
      {Chip::k16550A, true, true, 0, 0, " Uart   : 16550A FIFO enabled", " CTS: 1 DCD: 1",
       " DSR: 1 DTR: 1", false, false},
      {Chip::k16450, false, true, 1, 0x100, " Uart   : 8250/16450", " CTS: 0 DCD: 1",
       " DSR: 1 DTR: 1", true, false},
      {Chip::k16550A, true, false, 0, 3, " Uart   : 16550A FIFO enabled", " CTS: 1 DCD: 0",
       " DSR: 1 DTR: 1", false, true},
  };
  for (const Case& k : cases) {
    test::SimDoor sim;
    SysopKeys keys(sim.door);
    keys.attach();
    sim::SimLine& line = sim.open_uart(1, true, {.chip = k.chip});
    sim.door.caller.connect_speed = "2400";
    line.set_cts(k.cts);
    line.set_carrier(k.carrier);
    // The flow and overflow values are put into the driver's state after the line is opened and
    // before the page is drawn, because the page shows them as they stand at that moment.
    sim.door.state().tx_xoff = k.xoff;
    sim.door.state().tx_overflow = k.overflow;
    keys.status().status_page = STATUS_COM - 1;
    keys.status().next_status_page();
    const std::string r24 = sim.machine.row_text(24);
    const std::string r25 = sim.machine.row_text(25);
    EXPECT_EQ(r25.substr(19, k.uart.size()), k.uart);
    EXPECT_EQ(r24.substr(49, 14), k.row24_lines);
    EXPECT_EQ(r25.substr(49, 14), k.row25_lines);
    // Index 66 is column 67, the cell whose colour is checked below. The blank alternatives prove
    // that nothing is drawn there when the condition is off.
    EXPECT_EQ(r25.substr(66, 4), k.flow ? "FLOW" : "    ");
    EXPECT_EQ(r24.substr(66, 11), k.queue_full ? "TQUEUE FULL" : "           ");
    if (k.flow) {
      EXPECT_EQ(sim.machine.cell(25, 67).attr, kHighlight);
    }
  }
}

TEST_F(StatusLineTest, DrawingLeavesTheCallersCursorAttributeAndWindow) {
  door_sys_caller();
  // Position, attribute and colour switch get distinctive values first, so a draw that failed to
  // put one back would show.
  sim.door.screen().local_goto(12, 30);
  sim.door.screen().local_set_attr(0x1E);
  sim.door.state().color_enabled = 0;
  status().refresh_status();
  EXPECT_EQ(sim.door.screen().local_cursor_row(), 12);
  EXPECT_EQ(sim.door.screen().local_cursor_col(), 30);
  EXPECT_EQ(sim.door.screen().local_get_attr(), 0x1E);
  EXPECT_EQ(sim.door.state().color_enabled, 0);
  EXPECT_EQ(sim.door.screen().window_bottom(), 22);
}

TEST_F(StatusLineTest, NothingIsDrawnWithTheLocalDisplayOff) {
  door_sys_caller();
  sim.door.state().local_display_on = 0;
  sim.door.state().status_refresh_due = 1;
  status().refresh_status();
  EXPECT_EQ(row(24), std::string(80, ' '));
  // The request is cleared even though nothing was drawn, so it does not stay pending while the
  // display is off.
  EXPECT_EQ(sim.door.state().status_refresh_due, 0);
  EXPECT_EQ(poll_key(sysop_key_value::kAltH), 0);
  EXPECT_EQ(row(24), std::string(80, ' '));
}

TEST_F(StatusLineTest, BlankStatusFillsBothRowsWithoutScrolling) {
  door_sys_caller();
  sim.door.screen().local_goto(1, 1);
  // This text is a marker: filling the last cell of row 25 could scroll the screen, and the marker
  // would then leave row 1.
  sim.door.screen().local_write("top");
  status().refresh_status();
  status().blank_status();
  EXPECT_EQ(row(24), std::string(80, ' '));
  EXPECT_EQ(row(25), std::string(80, ' '));
  expect_attr(24, 1, 80, kBar);
  expect_attr(25, 1, 80, kBar);
  EXPECT_EQ(row(1).substr(0, 3), "top");
  EXPECT_EQ(status().status_page, STATUS_MAIN);
  // Blanking also drops the remembered text of row 24, so it matches the empty row on the screen.
  EXPECT_TRUE(status().row24_text.empty());
}

TEST_F(StatusLineTest, AltNSetsAndClearsTheSysopNextFlagAcrossRedraws) {
  pcboard_caller();
  status().refresh_status();
  EXPECT_EQ(poll_key(sysop_key_value::kAltN), 0);
  // Column 74 is the single blank between the two times, which fill columns 69 to 73 and 75 to 79,
  // so the letter covers neither.
  EXPECT_EQ(sim.machine.cell(24, 74), (pc::Cell{'N', kHighlight}));
  EXPECT_EQ(sim.door.call.pcboard_image.byte(8), 'N');
  status().refresh_status();  // the minute's redraw keeps it
  EXPECT_EQ(sim.machine.cell(24, 74), (pc::Cell{'N', kHighlight}));
  EXPECT_EQ(poll_key(sysop_key_value::kAltN), 0);
  EXPECT_EQ(sim.door.call.pcboard_image.byte(8), ' ');
  status().refresh_status();
  // Clearing the flag has to restore the colour as well as the blank, or a highlighted empty cell
  // would remain.
  EXPECT_EQ(sim.machine.cell(24, 74), (pc::Cell{' ', kBar}));
}

TEST_F(StatusLineTest, AltXAfterAltNReplacesTheLetter) {
  pcboard_caller();
  status().refresh_status();
  poll_key(sysop_key_value::kAltN);
  poll_key(sysop_key_value::kAltX);
  // A different letter replaces the first in one press; only pressing the same key again clears
  // it.
  EXPECT_EQ(sim.machine.cell(24, 74), (pc::Cell{'X', kHighlight}));
  EXPECT_EQ(sim.door.call.pcboard_image.byte(8), 'X');
  EXPECT_EQ(status().flag_letter_mode, 1);
}

TEST_F(StatusLineTest, FlagKeysGoToTheGameForDoorSys) {
  door_sys_caller();
  status().refresh_status();
  const std::string before = row(24);
  EXPECT_EQ(poll_key(sysop_key_value::kAltN), sysop_key_value::kAltN);
  EXPECT_EQ(poll_key(sysop_key_value::kAltX), sysop_key_value::kAltX);
  EXPECT_EQ(row(24), before);
  // Mode 2 goes with keys that pass through to the game, whereas the PCBoard call above, where the
  // letter is drawn and stored, has mode 1.
  EXPECT_EQ(status().flag_letter_mode, 2);
}

TEST_F(StatusLineTest, FlagKeysChangeNothingVisibleForGenericSys) {
  door_sys_caller();
  sim.door.call.drop_file_kind = DropFileKind::GENERIC_SYS;
  status().refresh_status();
  const std::string before = row(24);
  // Unlike on a DOOR.SYS call, the key is taken here, so the game does not see it even though the
  // bar stays the same.
  EXPECT_EQ(poll_key(sysop_key_value::kAltN), 0);
  EXPECT_EQ(row(24), before);
}

}  // namespace
}  // namespace qpool::door
