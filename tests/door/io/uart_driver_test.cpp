// Our own UART driver on the simulated machine: a 16550A (or a 16450) on a COM port with a
// scripted line, its interrupt reaching the driver through the 8259. The port's opening and
// closing, the receive ring and its RTS flow control, XON/XOFF and Ctrl-K from the caller, the
// transmit ring with its waits, CTS, and the paced modem commands of the hang-up.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "door/call/door.hpp"
#include "pc/uart16550.hpp"
#include "support/sim_door.hpp"

namespace qpool::door {
namespace {

using U = pc::Uart16550;

constexpr char kXoff = '\x13';
constexpr char kXon = '\x11';
constexpr char kCtrlK = '\x0b';

// A text in which every position can be told from every other: a decimal count.
std::string counted_text(std::size_t length) {
  std::string text;
  for (int i = 0; text.size() < length; ++i) text += std::to_string(i) + ' ';
  text.resize(length);
  return text;
}

// The machine runs on for `ms`: interrupts are delivered and the UART moves bytes, a FIFO's worth
// at each of its steps, one step a millisecond here.
void run_machine(test::SimDoor& sim, unsigned ms) {
  for (unsigned i = 0; i < ms; ++i) sim.machine.pc().delay_ms(1);
}

class UartDriver : public ::testing::Test {
 protected:
  // A remote call on COM `com`; the line's record of DTR and RTS starts after the open.
  sim::SimLine& open(int com = 1, bool carrier = true, U::Settings settings = {}) {
    sim::SimLine& line = sim.open_uart(com, carrier, settings);
    line.changes.clear();
    return line;
  }
  void run_for(unsigned ms) { run_machine(sim, ms); }
  // Runs `event` `after_ms` from now, during whatever the program waits then.
  void after(std::uint64_t after_ms, std::function<void()> event) {
    sim.machine.clock().at(now() + after_ms, std::move(event));
  }
  std::uint64_t now() { return sim.machine.clock().now_ms(); }
  std::string read_received(std::size_t most = SIZE_MAX) {
    std::string bytes;
    while (bytes.size() < most && comm().comm_rx_count() != 0) {
      bytes += static_cast<char>(comm().comm_get_byte());
    }
    return bytes;
  }
  // A UART register read straight from the chip, past the machine's services.
  std::uint8_t reg(int com, std::uint16_t offset) { return sim.machine.uart(com).read(offset); }
  // Fills the transmit ring while the line cannot send (CTS low or XOFF).
  void fill_ring(char byte = '.') {
    for (std::uint16_t i = 0; i < door::UartDriver::kTxCapacity; ++i) {
      comm().comm_put_char(static_cast<std::uint8_t>(byte));
    }
  }

  pc::Pc& pc() { return sim.machine.pc(); }
  Comm& comm() { return sim.door.comm(); }

  test::SimDoor sim;
  Door& door = sim.door;
  DoorState& st = door.state();
};

// --- opening and closing the port --------------------------------------------------------

TEST_F(UartDriver, OpenOnCom2WithCarrierTakesItsPortVectorAndMaskBit) {
  const std::uint8_t mask_before = pc().pic().mask();
  ASSERT_FALSE(pc().dos_get_vector(0x0B));
  sim::SimLine& line = open(2);
  EXPECT_EQ(st.uart_base, 0x2F8);
  EXPECT_EQ(st.uart_irq, 3);
  EXPECT_EQ(st.uart_vector, 0x0B);
  EXPECT_TRUE(pc().dos_get_vector(0x0B));
  EXPECT_EQ(pc().pic().mask(), mask_before & ~0x08);
  EXPECT_EQ(reg(2, U::kInterruptEnable), 0x0D);
  EXPECT_EQ(reg(2, U::kModemControl), 0x0B);
  EXPECT_EQ(st.port_open, 1);
  EXPECT_EQ(st.call_ended, 0);
  EXPECT_TRUE(line.dtr);
  EXPECT_TRUE(line.rts);
}

TEST_F(UartDriver, OpenOnCom1WithoutCarrierEndsTheCallAndDropsDtrButHooksTheRest) {
  const std::uint8_t mask_before = pc().pic().mask();
  sim::SimLine& line = open(1, false);
  EXPECT_EQ(st.call_ended, 1);
  EXPECT_EQ(st.remote_down, 1);
  EXPECT_EQ(st.port_open, 0);
  EXPECT_EQ(reg(1, U::kModemControl) & U::Mcr::kDtr, 0);
  EXPECT_FALSE(line.dtr);
  EXPECT_EQ(st.dtr_on, 0);
  EXPECT_FALSE(pc().dos_get_vector(0x0C));
  EXPECT_EQ(pc().pic().mask(), mask_before);
  EXPECT_TRUE(door.screen().hooks_installed());
  EXPECT_TRUE(pc().dos_get_vector(pc::Pc::kBreakVector));
  EXPECT_EQ(st.vectors_hooked, 1);
  door.door_puts("nobody hears this");
  run_for(100);
  EXPECT_EQ(line.sent, "");
}

TEST_F(UartDriver, AComNumberOutsideOneToFourOpensNoPort) {
  sim.machine.attach_line(1);
  sim.set_remote(true);
  comm().comm_open(5);
  EXPECT_EQ(st.port_open, 0);
  EXPECT_EQ(st.call_ended, 0);
  EXPECT_EQ(st.vectors_hooked, 1);
  door.door_puts("nowhere");
  run_for(100);
  EXPECT_EQ(sim.machine.line(1).sent, "");
  EXPECT_EQ(reg(1, U::kInterruptEnable), 0);  // the UART on COM1 was never touched
}

TEST_F(UartDriver, AFifoThatWorksGivesBurstsOf15AndA16450BurstsOf1) {
  struct Case {
    U::Chip chip;
    std::uint16_t burst;
    std::uint8_t fifo_bits;
  };
  for (const Case& k : {Case{U::Chip::k16550A, 15, 0xC0}, Case{U::Chip::k16450, 1, 0x00}}) {
    test::SimDoor fresh;
    fresh.open_uart(1, true, {.chip = k.chip});
    EXPECT_EQ(fresh.door.state().tx_burst, k.burst);
    pc::Uart16550& uart = fresh.machine.uart(1);
    EXPECT_EQ(uart.read(U::kInterruptId) & 0xC0, k.fifo_bits);
    fresh.door.comm().comm_close();
    EXPECT_EQ(uart.read(U::kInterruptId) & 0xC0, 0) << "the FIFO is off again after the call";
  }
}

TEST_F(UartDriver, CloseGivesThePortBackAsFoundAndAfterALostLineKeepsOnlyDtrAndOut2) {
  struct Case {
    std::uint16_t remote_down;
    std::uint8_t mcr;
  };
  for (const Case& k : {Case{0, 0x0B}, Case{1, 0x09}}) {
    test::SimDoor fresh;
    const std::uint8_t mask_before = fresh.machine.pc().pic().mask();
    sim::SimLine& line = fresh.open_uart(1, true, {.lcr = 0x1B});
    fresh.door.state().remote_down = k.remote_down;
    fresh.door.comm().comm_close();
    pc::Uart16550& uart = fresh.machine.uart(1);
    EXPECT_EQ(uart.read(U::kModemControl), k.mcr);
    EXPECT_TRUE(line.dtr) << "the modem keeps the call for the BBS";
    EXPECT_EQ(line.rts, k.remote_down == 0);
    EXPECT_EQ(uart.read(U::kLineControl), 0x1B);
    EXPECT_EQ(uart.read(U::kInterruptEnable), 0);
    EXPECT_EQ(fresh.machine.pc().pic().mask(), mask_before);
    EXPECT_FALSE(fresh.machine.pc().dos_get_vector(0x0C));
    EXPECT_EQ(fresh.door.state().port_open, 0);
    EXPECT_FALSE(fresh.door.screen().hooks_installed());
  }
}

TEST_F(UartDriver, CloseDrainsTheClosingMessageToTheCaller) {
  sim::SimLine& line = open();
  door.door_close();
  EXPECT_NE(line.sent.find("Returning to system, Please wait..."), std::string::npos);
  EXPECT_EQ(comm().comm_tx_count(), 0);
}

// --- the receiver ------------------------------------------------------------------------

TEST_F(UartDriver, ReceivedBytesQueueInOrderAndRestartTheIdleCount) {
  sim::SimLine& line = open();
  st.idle_minutes = 3;
  st.idle_seconds = 20;
  line.type("hello\r");
  run_for(10);
  EXPECT_EQ(read_received(), "hello\r");
  EXPECT_EQ(st.idle_minutes, 0);
  EXPECT_EQ(st.idle_seconds, 0);
}

TEST_F(UartDriver, CtrlKIsNeverQueuedAndTheNextByteClearsIt) {
  sim::SimLine& line = open();
  line.type(std::string("a") + kCtrlK);
  run_for(10);
  EXPECT_EQ(st.ctrl_k_seen, 1);
  line.type("b");
  run_for(10);
  EXPECT_EQ(st.ctrl_k_seen, 0);
  EXPECT_EQ(read_received(), "ab");
}

// The modem's CTS rising lifts the pause too: hardware flow control has the last word, so a caller
// whose XON was lost behind a modem that held the line is not left paused for good.
TEST_F(UartDriver, XoffHoldsOutputUntilAnyNextByteWhichIsDiscardedOrACtsRise) {
  struct Resume {
    const char* how;
    std::function<void(sim::SimLine&, test::SimDoor&)> resume;
  } resumes[] = {
      {"XON", [](sim::SimLine& line, test::SimDoor&) { line.type(std::string(1, kXon)); }},
      {"any byte", [](sim::SimLine& line, test::SimDoor&) { line.type("Z"); }},
      {"CTS falls and rises",
       [](sim::SimLine& line, test::SimDoor& sim) {
         line.set_cts(false);
         run_machine(sim, 10);
         line.set_cts(true);
       }},
  };
  for (const Resume& r : resumes) {
    SCOPED_TRACE(r.how);
    test::SimDoor fresh;
    sim::SimLine& line = fresh.open_uart();
    Comm& comm = fresh.door.comm();
    line.type(std::string(1, kXoff));
    run_machine(fresh, 10);
    EXPECT_EQ(fresh.door.state().tx_xoff, 1);
    comm.comm_send_text("HELLO");
    run_machine(fresh, 100);
    EXPECT_EQ(line.take_sent(), "");
    r.resume(line, fresh);
    run_machine(fresh, 10);
    EXPECT_EQ(line.take_sent(), "HELLO");
    EXPECT_EQ(fresh.door.state().tx_xoff, 0);
    EXPECT_EQ(comm.comm_rx_count(), 0) << "the resuming byte is not a key";
    line.type("k");
    run_machine(fresh, 10);
    EXPECT_EQ(comm.comm_rx_count(), 1);
    EXPECT_EQ(comm.comm_get_byte(), 'k');
  }
}

// Bytes while the program reads none, on a line that goes on sending when RTS drops: RTS drops at
// the 96th, the ring's room above it takes what comes after, and only bytes that find all 128
// places taken are lost. RTS rises once the program has read the ring down to 64.
TEST_F(UartDriver, RtsDropsAt96UnreadBytesAndRisesOnceTheProgramReadsDownTo64) {
  struct Case {
    std::size_t sent;
    std::size_t kept;
  };
  for (const Case& k : {Case{100, 100}, Case{140, 128}}) {
    test::SimDoor fresh;
    sim::SimLine& line = fresh.open_uart();
    Comm& comm = fresh.door.comm();
    line.honours_rts = false;
    std::vector<std::uint16_t> queued_at_rts_change;
    line.on_change = [&](const sim::SimLine::Change& change) {
      if (change.line == "RTS") queued_at_rts_change.push_back(comm.comm_rx_count());
    };
    const std::string bytes = counted_text(k.sent);
    line.type(bytes);
    run_machine(fresh, 50);
    EXPECT_EQ(comm.comm_rx_count(), k.kept) << k.sent;
    EXPECT_EQ(queued_at_rts_change, std::vector<std::uint16_t>{96}) << k.sent;
    EXPECT_FALSE(line.rts);
    std::string got;
    while (comm.comm_rx_count() > 65) got += static_cast<char>(comm.comm_get_byte());
    EXPECT_FALSE(line.rts) << "65 bytes still wait";
    got += static_cast<char>(comm.comm_get_byte());
    EXPECT_TRUE(line.rts) << "64 bytes wait";
    run_machine(fresh, 50);
    while (comm.comm_rx_count() != 0) got += static_cast<char>(comm.comm_get_byte());
    EXPECT_EQ(got, bytes.substr(0, k.kept)) << "what came with the ring full is lost";
  }
}

// A caller types far ahead of a program that reads nothing for a while (a pause of the opening
// screens). On a line that holds the caller's bytes while RTS is low, every byte arrives, in
// order: the FIFO's worth already on its way when RTS dropped waits in the ring above 96. While
// the ring is stopped nothing the door does raises RTS, not even its sending, which looks at the
// modem lines for every byte.
TEST_F(UartDriver, TypeAheadBeyondTheRtsPointArrivesWholeAndInOrder) {
  for (const std::size_t count : {97, 300, 1000}) {
    test::SimDoor fresh;
    sim::SimLine& line = fresh.open_uart();
    Comm& comm = fresh.door.comm();
    const std::string typed = counted_text(count);
    line.type(typed);
    run_machine(fresh, 100);
    EXPECT_GE(comm.comm_rx_count(), 96) << count;
    EXPECT_FALSE(line.rts) << count;
    comm.comm_send_text(counted_text(500));
    run_machine(fresh, 100);
    EXPECT_FALSE(line.rts) << "the door's sending left RTS low";
    std::string got;
    for (int round = 0; round < 1000 && got.size() < typed.size(); ++round) {
      for (int i = 0; i < 10 && comm.comm_rx_count() != 0; ++i) {
        got += static_cast<char>(comm.comm_get_byte());
      }
      run_machine(fresh, 1);
    }
    EXPECT_EQ(got, typed) << count;
  }
}

// --- the transmitter ---------------------------------------------------------------------

TEST_F(UartDriver, TextGoesOutInOrderOverBothKindsOfChip) {
  for (const U::Chip chip : {U::Chip::k16550A, U::Chip::k16450}) {
    test::SimDoor fresh;
    sim::SimLine& line = fresh.open_uart(1, true, {.chip = chip});
    const std::string text = counted_text(3000);
    fresh.door.comm().comm_send_text(text);
    run_machine(fresh, 10);
    EXPECT_EQ(line.sent, text);
    EXPECT_EQ(fresh.door.state().tx_active, 0) << "the transmitter stops with the ring empty";
  }
}

// The ring fills to 2047 while the caller holds output; the next byte is refused (shown as
// TQUEUE FULL) and offered again once the interrupt has sent some. A send that finds the ring
// full already waits before its first byte, which nothing has refused yet.
TEST_F(UartDriver, ATextLongerThanTheFreeRingCompletesInOrderWithNothingOverwritten) {
  struct Case {
    std::size_t queued_before;
    std::uint16_t overflow_seen;
  };
  const std::string text = counted_text(5000);
  for (const Case& k : {Case{0, 1}, Case{2047, 0}}) {
    test::SimDoor fresh;
    sim::SimLine& line = fresh.open_uart();
    Comm& comm = fresh.door.comm();
    DoorState& state = fresh.door.state();
    sim::SimClock& clock = fresh.machine.clock();
    line.type(std::string(1, kXoff));
    run_machine(fresh, 10);
    const std::string before(k.queued_before, '.');
    for (char c : before) comm.comm_put_char(static_cast<std::uint8_t>(c));
    std::uint16_t overflow_seen = 9;
    std::uint16_t count_seen = 0;
    clock.at(clock.now_ms() + 1000, [&] {
      overflow_seen = state.tx_overflow;
      count_seen = comm.comm_tx_count();
    });
    clock.at(clock.now_ms() + 1500, [&] { line.type(std::string(1, kXon)); });
    comm.comm_send_text(text);
    run_machine(fresh, 200);
    EXPECT_EQ(overflow_seen, k.overflow_seen) << k.queued_before;
    EXPECT_EQ(count_seen, 2047);
    EXPECT_EQ(line.sent, before + text);
    EXPECT_EQ(state.call_ended, 0);
  }
}

TEST_F(UartDriver, PutCharOnAFullRingDropsTheByteWithoutCountingIt) {
  sim::SimLine& line = open();
  line.type(std::string(1, kXoff));
  run_for(10);
  fill_ring();
  comm().comm_put_char('X');
  EXPECT_EQ(comm().comm_tx_count(), 2047);
  EXPECT_EQ(st.tx_overflow, 0);
  line.type(std::string(1, kXon));
  run_for(200);
  EXPECT_EQ(line.sent, std::string(2047, '.'));
}

TEST_F(UartDriver, CtsLowStopsTheTransmitterAndItsRiseRestartsItByTheModemStatusInterrupt) {
  sim::SimLine& line = open();
  line.set_cts(false);
  run_for(10);
  EXPECT_EQ(comm().comm_line_status(), 1);
  comm().comm_send_text("DATA");
  run_for(500);
  EXPECT_EQ(line.sent, "");
  EXPECT_EQ(comm().comm_tx_count(), 4);
  EXPECT_EQ(st.tx_blocked, 1);
  line.set_cts(true);
  run_for(10);
  EXPECT_EQ(line.sent, "DATA");
  EXPECT_EQ(comm().comm_line_status(), 0);
  EXPECT_EQ(st.tx_blocked, 0);
}

TEST_F(UartDriver, LineStatusClassesTheModemLines) {
  struct Case {
    bool cts, dcd;
    std::uint16_t carrier_required, result, tx_blocked;
  };
  const Case cases[] = {
      {true, true, 1, 0, 0},   {false, true, 1, 1, 1}, {true, false, 1, 3, 0},
      {false, false, 1, 3, 1}, {true, false, 0, 0, 0}, {false, false, 0, 3, 1},
  };
  sim::SimLine& line = open();
  for (const Case& k : cases) {
    line.lines.cts = k.cts;
    line.lines.dcd = k.dcd;
    line.lines.dsr = k.dcd;
    st.carrier_required = k.carrier_required;
    EXPECT_EQ(comm().comm_line_status(), k.result) << k.cts << k.dcd << k.carrier_required;
    EXPECT_EQ(st.tx_blocked, k.tx_blocked);
    EXPECT_EQ(st.dcd_on, k.dcd ? 1 : 0);
    EXPECT_EQ(st.dsr_on, k.dcd ? 1 : 0);
    EXPECT_EQ(st.dtr_on, 1);
  }
}

// The ring is full and CTS holds it, so the send waits for the transmitter to start. A Ctrl-K
// ends that wait: the send offers its byte again (refused, and so counted) instead of waiting.
TEST_F(UartDriver, ACtrlKEndsTheWaitOfASendOnAStoppedTransmitterAndIsNeverQueued) {
  struct Case {
    char byte;
    std::uint16_t overflow_seen;
    std::string queued;
  };
  for (const Case& k : {Case{kCtrlK, 1, ""}, Case{'A', 0, "A"}}) {
    test::SimDoor fresh;
    sim::SimLine& line = fresh.open_uart();
    Comm& comm = fresh.door.comm();
    sim::SimClock& clock = fresh.machine.clock();
    line.set_cts(false);
    run_machine(fresh, 10);
    for (int i = 0; i < 2047; ++i) comm.comm_put_char('.');
    std::uint16_t overflow_seen = 9;
    clock.at(clock.now_ms() + 1000, [&] { line.type(std::string(1, k.byte)); });
    clock.at(clock.now_ms() + 2000, [&] { overflow_seen = fresh.door.state().tx_overflow; });
    clock.at(clock.now_ms() + 3000, [&] { line.set_cts(true); });
    comm.comm_send_text("XYZ");
    run_machine(fresh, 200);
    EXPECT_EQ(overflow_seen, k.overflow_seen) << int{k.byte};
    EXPECT_EQ(line.sent, std::string(2047, '.') + "XYZ");
    EXPECT_EQ(fresh.door.state().ctrl_k_seen, 0) << "cleared when the send returns";
    std::string received;
    while (comm.comm_rx_count() != 0) received += static_cast<char>(comm.comm_get_byte());
    EXPECT_EQ(received, k.queued);
  }
}

// A send held by a line that takes nothing sleeps between its looks at the line, about once a
// tick, rather than waking every millisecond for the ten seconds the caller holds it.
TEST_F(UartDriver, ASendHeldByCtsSleepsBetweenItsLooksAtTheLine) {
  sim::SimLine& line = open();
  line.set_cts(false);
  run_for(10);
  for (int i = 0; i < 2047; ++i) comm().comm_put_char('.');
  after(10'000, [&] { line.set_cts(true); });
  const std::uint64_t waits_before = sim.machine.clock().waits();
  comm().comm_send_text("XYZ");
  const std::uint64_t waits = sim.machine.clock().waits() - waits_before;
  EXPECT_GE(now(), 10'000u);
  EXPECT_LT(waits, 400u) << "ten seconds at one wake-up a tick is about 182";
  run_for(200);
  EXPECT_EQ(line.sent, std::string(2047, '.') + "XYZ");
}

// The caller has stopped reading: the far end takes nothing at all. A send that waits for room
// there ends as soon as the call ends (here a Ctrl-Break a second in), and sleeps until then
// rather than looking at the line again and again.
TEST_F(UartDriver, ASendOnALineThatTakesNothingEndsWhenTheCallEndsAndSleepsTillThen) {
  sim::SimLine& line = open();
  line.room = 0;
  sim.machine.clock().set_idle_limit_ms(60'000);
  after(1000, [&] { pc().ctrl_break(); });
  const std::uint64_t waits_before = sim.machine.clock().waits();
  comm().comm_send_text(counted_text(5000));
  EXPECT_EQ(st.call_ended, 1);
  EXPECT_GE(now(), 1000u);
  EXPECT_LT(now(), 1100u);
  EXPECT_LT(sim.machine.clock().waits() - waits_before, 60u) << "about one wake-up a tick";
  EXPECT_EQ(comm().comm_tx_count(), 2047) << "the rest of the send is discarded";
}

TEST_F(UartDriver, ASendThatFindsTheCarrierGoneWhileWaitingEndsTheCall) {
  sim::SimLine& line = open();
  line.set_cts(false);
  run_for(10);
  fill_ring();
  after(500, [&] { line.set_carrier(false); });
  comm().comm_send_text("lost");
  EXPECT_EQ(st.call_ended, 1);
  EXPECT_EQ(st.remote_down, 1);
  EXPECT_EQ(st.tx_blocked, 1);
  EXPECT_EQ(comm().comm_tx_count(), 2047) << "the rest of the send is discarded";
}

// --- modem control -----------------------------------------------------------------------

// Each byte goes straight to THR and the next waits until the UART has sent it: here the modem
// takes nothing for 200 ms, and still every byte leaves on its own, 55 ms or more apart. Output
// queued before is abandoned.
TEST_F(UartDriver, AModemCommandGoesOutAsPacedDirectBytes) {
  sim::SimLine& line = open();
  line.set_cts(false);
  run_for(10);
  comm().comm_send_text("QUEUED");
  const std::uint16_t head = comm().uart().tx_ring().head;
  line.room = 0;
  const std::uint64_t start = now();
  after(200, [&] { line.room = SIZE_MAX; });
  comm().comm_modem_command("ATH1\r");
  ASSERT_EQ(line.pieces.size(), 5u);
  const std::string expected = "ATH1\r";
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(line.pieces[i].bytes, expected.substr(i, 1)) << "one byte at a time";
  }
  EXPECT_GE(line.pieces[0].at_ms, start + 200);
  // A byte that leaves at once is still followed by one 55 ms step of the drain.
  for (std::size_t i = 2; i < 5; ++i) {
    EXPECT_GE(line.pieces[i].at_ms, line.pieces[i - 1].at_ms + 55) << i;
  }
  EXPECT_EQ(comm().uart().tx_ring().head, head) << "nothing went through the ring";
  EXPECT_EQ(st.carrier_required, 0);
  line.set_cts(true);
  run_for(100);
  EXPECT_EQ(line.sent, "ATH1\r");
}

// After a lost line the modem is hung up and taken off hook, when there is one: DTR low for 2 s,
// high again, and after 1 s "ATH1" and CR. A line without a modem behind it is left alone.
TEST_F(UartDriver, ALostLineIsTakenOffHookOnlyWhenAModemIsBehindIt) {
  for (const bool modem : {true, false}) {
    test::SimDoor fresh;
    sim::SimLine& line = fresh.open_uart();
    line.modem = modem;
    line.changes.clear();
    fresh.door.call.offhook_on_carrier_loss = 1;
    line.set_carrier(false);
    fresh.door.state().remote_down = 1;
    const std::uint64_t start = fresh.machine.clock().now_ms();
    fresh.door.door_close();
    std::vector<bool> dtr;
    for (const auto& change : line.changes) {
      if (change.line == "DTR") dtr.push_back(change.on);
    }
    const std::vector<bool> expected_dtr =
        modem ? std::vector<bool>{false, true} : std::vector<bool>{};
    EXPECT_EQ(dtr, expected_dtr) << modem;
    EXPECT_EQ(line.sent, modem ? "ATH1\r" : "") << modem;
    EXPECT_EQ(fresh.machine.clock().now_ms() - start >= 3000, modem) << modem;
    EXPECT_EQ(fresh.door.state().exit_reason, EXIT_CARRIER_LOST);
  }
}

// A transmitter blocked at close has its queued output thrown away first, so only the closing
// message waits for the line.
TEST_F(UartDriver, CloseThrowsAwayTheOutputOfABlockedTransmitter) {
  sim::SimLine& line = open();
  line.set_cts(false);
  run_for(10);
  comm().comm_send_text("stale text the caller never sees");
  comm().comm_line_status();  // as the status page reads it: CTS low blocks the transmitter
  ASSERT_EQ(st.tx_blocked, 1);
  after(1000, [&] { line.set_cts(true); });
  door.door_close();
  EXPECT_EQ(line.sent.find("stale"), std::string::npos);
  EXPECT_NE(line.sent.find("Returning to system, Please wait..."), std::string::npos);
}

// The close drains the closing message while the line moves, however slowly, and gives the line
// up once it has taken nothing for most of a second, asleep meanwhile. Here the UART's transmitter
// has a full burst out and looks busy, while the far end takes nothing or a few bytes at a time.
TEST_F(UartDriver, CloseDrainsWhileTheLineMovesAndGivesUpOnALineThatTakesNothing) {
  struct Case {
    const char* name;
    std::size_t bytes_a_time;  // the far end takes this many every 300 ms
    bool all_sent;
  };
  for (const Case& k : {Case{"TakesNothing", 0, false}, Case{"TakesTenAtATime", 10, true}}) {
    test::SimDoor fresh;
    sim::SimLine& line = fresh.open_uart();
    sim::SimClock& clock = fresh.machine.clock();
    line.set_cts(false);
    run_machine(fresh, 10);
    const std::string queued = counted_text(200);
    fresh.door.comm().comm_send_text(queued);
    line.room = 0;
    line.set_cts(true);  // the transmitter starts: a burst waits in the UART's FIFO
    run_machine(fresh, 10);
    ASSERT_EQ(fresh.door.state().tx_active, 1) << k.name;
    const std::uint64_t start = clock.now_ms();
    for (int i = 1; k.bytes_a_time != 0 && i <= 100; ++i) {
      clock.at(start + 300 * i, [&line, &k] { line.room += k.bytes_a_time; });
    }
    const std::uint64_t waits_before = clock.waits();
    fresh.door.door_close();
    const std::uint64_t took = clock.now_ms() - start;
    const std::string closing = "Returning to system, Please wait...      \r\n";
    EXPECT_EQ(line.sent.ends_with(closing), k.all_sent) << k.name << ": " << line.sent;
    EXPECT_EQ(fresh.door.state().port_open, 0) << k.name;
    if (!k.all_sent) {
      EXPECT_GE(took, 800u) << k.name;
      EXPECT_LT(took, 1200u) << k.name;
      EXPECT_LT(clock.waits() - waits_before, 60u) << k.name << ": the drain sleeps";
    }
  }
}

// The call ended under the game (here a Ctrl-Break) while the line held output back: at close the
// output still queued is thrown away, all but the bytes that end a sequence the caller's terminal
// has begun, and the closing message follows at once. The far end takes nothing at first, so the
// UART's FIFO holds the first byte and the ring the rest.
TEST_F(UartDriver, CloseAfterAnEndedCallDropsTheQueuedOutputFromTheEndOfTheSequenceUnderWay) {
  struct Case {
    const char* name;
    std::string queued;
    std::string reaches_caller;
  };
  const Case cases[] = {
      {"InAControlSequence", "\x1b[12;40HSTALE SCREEN", "\x1b[12;40H"},
      {"AfterAnEscape",
       "\x1b"
       "7STALE",
       "\x1b"
       "7"},
      {"InText", "x\x1b[2JSTALE", "x"},
  };
  for (const Case& k : cases) {
    test::SimDoor fresh;
    sim::SimLine& line = fresh.open_uart();
    line.room = 0;
    fresh.door.comm().comm_send_text(k.queued);
    fresh.machine.pc().ctrl_break();
    fresh.machine.clock().at(fresh.machine.clock().now_ms() + 200, [&] { line.room = SIZE_MAX; });
    fresh.door.door_close();
    EXPECT_EQ(line.sent,
              k.reaches_caller + "\r\n\x1b[1;35mReturning to system, Please wait...      \r\n")
        << k.name;
  }
}

TEST_F(UartDriver, TheModemStatusAndTheCarrierComeFromTheModemStatusRegister) {
  sim::SimLine& line = open();
  EXPECT_EQ(comm().comm_carrier_present(), 1);
  EXPECT_EQ(comm().comm_modem_status() & 0xB0, 0xB0);
  line.set_carrier(false);
  EXPECT_EQ(comm().comm_carrier_present(), 0);
  EXPECT_EQ(comm().comm_modem_status() & 0x80, 0);
}

TEST_F(UartDriver, ADirectByteWaitsForNothingAndWaitThrEmptyReturnsOnceItLeft) {
  sim::SimLine& line = open();
  line.room = 0;
  after(300, [&] { line.room = SIZE_MAX; });
  comm().comm_send_direct('\a');
  const std::uint64_t start = now();
  comm().comm_wait_thr_empty();
  EXPECT_GE(now(), start + 300);
  EXPECT_EQ(line.sent, "\a");
  line.room = 0;
  comm().comm_send_direct('\a');
  st.keyboard_timed_out = 1;
  comm().comm_wait_thr_empty();  // gives up at once
  EXPECT_EQ(now(), start + 300);
}

}  // namespace
}  // namespace qpool::door
