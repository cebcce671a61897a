// The 16550A UART: its registers, FIFOs, interrupt conditions and modem lines on a scripted wire,
// and the same chip on the PC's port bus with its interrupt reaching the program through the 8259.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "pc/uart16550.hpp"
#include "sim/sim_machine.hpp"

namespace qpool::pc {
namespace {

using U = Uart16550;

// A wire under the test's hand: bytes waiting to arrive, what was sent, the modem lines, and a
// record of what the UART did with DTR and RTS.
class ScriptWire : public Wire {
 public:
  std::size_t send(std::span<const std::uint8_t> bytes) override {
    const std::size_t taken = std::min(bytes.size(), room);
    sent.append(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(taken));
    room -= taken;
    return taken;
  }
  std::size_t receive(std::span<std::uint8_t> buffer) override {
    const std::size_t count = std::min(buffer.size(), incoming.size());
    std::copy_n(incoming.begin(), count, buffer.begin());
    incoming.erase(0, count);
    return count;
  }
  ModemLines modem_lines() override { return lines; }
  void set_dtr(bool on) override { outputs.push_back(on ? "DTR+" : "DTR-"); }
  void set_rts(bool on) override { outputs.push_back(on ? "RTS+" : "RTS-"); }

  std::string incoming;
  std::string sent;
  std::size_t room = SIZE_MAX;  // how many more bytes the far end takes
  ModemLines lines{.cts = true, .dsr = true, .ri = false, .dcd = true};
  std::vector<std::string> outputs;
};

std::string read_all(Uart16550& uart) {
  std::string bytes;
  while (uart.read(U::kLineStatus) & U::Lsr::kDataReady) {
    bytes += static_cast<char>(uart.read(U::kData));
  }
  return bytes;
}

// IIR without its FIFO bits: the pending condition.
std::uint8_t pending(Uart16550& uart) {
  return static_cast<std::uint8_t>(uart.read(U::kInterruptId) & 0x0F);
}

// --- registers -----------------------------------------------------------------------------

TEST(UartRegisters, WrittenValuesReadBackWithTheirUnusedBitsClear) {
  struct Case {
    std::uint16_t offset;
    std::uint8_t written;
    std::uint8_t read;
  };
  const Case cases[] = {
      {U::kInterruptEnable, 0xFF, 0x0F}, {U::kInterruptEnable, 0x05, 0x05},
      {U::kLineControl, 0x1B, 0x1B},     {U::kModemControl, 0xFF, 0x1F},
      {U::kModemControl, 0x09, 0x09},    {U::kScratch, 0xA5, 0xA5},
  };
  for (const Case& c : cases) {
    ScriptWire wire;
    Uart16550 uart(wire);
    uart.write(c.offset, c.written);
    EXPECT_EQ(uart.read(c.offset), c.read) << "offset " << c.offset;
  }
}

TEST(UartRegisters, TheDivisorLatchTakesOffsetsZeroAndOneWhileDlabIsSet) {
  ScriptWire wire;
  wire.incoming = "Q";
  Uart16550 uart(wire);
  uart.write(U::kInterruptEnable, 0x05);
  uart.write(U::kLineControl, 0x83);
  uart.write(U::kData, 0x0C);  // 9600 baud
  uart.write(U::kInterruptEnable, 0x00);
  uart.step();
  EXPECT_EQ(uart.read(U::kData), 0x0C);
  EXPECT_EQ(uart.read(U::kInterruptEnable), 0x00);
  EXPECT_EQ(uart.read(U::kLineStatus) & U::Lsr::kDataReady, U::Lsr::kDataReady);  // still there

  uart.write(U::kLineControl, 0x03);
  EXPECT_EQ(uart.read(U::kInterruptEnable), 0x05);  // IER untouched by the divisor writes
  EXPECT_EQ(uart.read(U::kData), 'Q');
  EXPECT_TRUE(wire.sent.empty());  // the divisor write did not transmit
}

TEST(UartRegisters, TheLineSettingsStartAsTheBbsLeftThem) {
  ScriptWire wire;
  Uart16550 uart(wire, {.chip = U::Chip::k16550A, .divisor = 12, .lcr = 0x1B, .mcr = 0x0B});
  EXPECT_EQ(uart.read(U::kLineControl), 0x1B);
  EXPECT_EQ(uart.read(U::kModemControl), 0x0B);
  uart.write(U::kLineControl, 0x9B);
  EXPECT_EQ(uart.read(U::kData), 12);
  EXPECT_EQ(uart.read(U::kInterruptEnable), 0);
}

// --- FIFOs ---------------------------------------------------------------------------------

// A driver writes FCR C1h and reads IIR: bits 6-7 set tell a 16550A with working FIFOs.
TEST(UartFifo, IirShowsWhetherTheFifosAreOn) {
  struct Case {
    U::Chip chip;
    std::uint8_t fcr;
    std::uint8_t fifo_bits;
  };
  const Case cases[] = {
      {U::Chip::k16550A, 0xC1, 0xC0},
      {U::Chip::k16550A, 0x01, 0xC0},
      {U::Chip::k16550A, 0xC0, 0x00},  // bit 0 clear: the FIFOs stay off
      {U::Chip::k16450, 0xC1, 0x00},
  };
  for (const Case& c : cases) {
    ScriptWire wire;
    Uart16550 uart(wire, {.chip = c.chip});
    EXPECT_EQ(uart.read(U::kInterruptId), 0x01);  // off after reset, nothing pending
    uart.write(U::kFifoControl, c.fcr);
    EXPECT_EQ(uart.read(U::kInterruptId), c.fifo_bits | 0x01) << "FCR " << int(c.fcr);
  }
}

TEST(UartFifo, SixteenBytesArriveAtOnceAndTheRestWaitOnTheWire) {
  ScriptWire wire;
  wire.incoming = "abcdefghijklmnopqrst";
  Uart16550 uart(wire);
  uart.write(U::kFifoControl, 0xC1);
  uart.step();
  EXPECT_EQ(read_all(uart), "abcdefghijklmnop");
  EXPECT_EQ(wire.incoming, "qrst");
  uart.step();
  EXPECT_EQ(read_all(uart), "qrst");
  EXPECT_EQ(uart.read(U::kLineStatus) & U::Lsr::kErrors, 0);  // nothing overran
}

TEST(UartFifo, WithoutFifosOneByteIsHeldAtATime) {
  for (const U::Chip chip : {U::Chip::k16450, U::Chip::k16550A}) {
    ScriptWire wire;
    wire.incoming = "xyz";
    Uart16550 uart(wire, {.chip = chip});
    std::string read;
    for (int i = 0; i < 3; ++i) {
      uart.step();
      read += read_all(uart);
    }
    EXPECT_EQ(read, "xyz");
    EXPECT_TRUE(wire.incoming.empty());
  }
}

TEST(UartFifo, TransmittedBytesLeaveAtTheNextStepInOrder) {
  ScriptWire wire;
  Uart16550 uart(wire);
  uart.write(U::kFifoControl, 0x01);
  for (char c : std::string("hello, caller")) uart.write(U::kData, static_cast<std::uint8_t>(c));
  EXPECT_EQ(uart.read(U::kLineStatus) & (U::Lsr::kThrEmpty | U::Lsr::kTransmitterEmpty), 0);
  EXPECT_TRUE(wire.sent.empty());
  uart.step();
  EXPECT_EQ(wire.sent, "hello, caller");
  EXPECT_EQ(uart.read(U::kLineStatus) & 0x60, 0x60);
}

TEST(UartFifo, BytesTheWireCannotTakeYetStayInTheTransmitter) {
  ScriptWire wire;
  wire.room = 3;
  Uart16550 uart(wire);
  uart.write(U::kFifoControl, 0x01);
  for (char c : std::string("ABCDEFG")) uart.write(U::kData, static_cast<std::uint8_t>(c));
  uart.step();
  EXPECT_EQ(wire.sent, "ABC");
  EXPECT_EQ(uart.read(U::kLineStatus) & U::Lsr::kThrEmpty, 0);
  wire.room = 100;
  uart.step();
  EXPECT_EQ(wire.sent, "ABCDEFG");
  EXPECT_EQ(uart.read(U::kLineStatus) & U::Lsr::kThrEmpty, U::Lsr::kThrEmpty);
}

// A full transmit FIFO ignores a further write; a 16450's holding register is overwritten.
TEST(UartFifo, AWriteToAFullTransmitterIsLost) {
  struct Case {
    std::uint8_t fcr;
    std::string written;
    std::string sent;
  };
  const Case cases[] = {
      {0x01, "0123456789ABCDEFG", "0123456789ABCDEF"},
      {0x00, "xy", "y"},
  };
  for (const Case& c : cases) {
    ScriptWire wire;
    Uart16550 uart(wire);
    uart.write(U::kFifoControl, c.fcr);
    for (char b : c.written) uart.write(U::kData, static_cast<std::uint8_t>(b));
    uart.step();
    EXPECT_EQ(wire.sent, c.sent);
  }
}

TEST(UartFifo, FcrClearsEachFifoOnRequest) {
  ScriptWire wire;
  wire.incoming = "in";
  Uart16550 uart(wire);
  uart.write(U::kFifoControl, 0x01);
  uart.step();
  uart.write(U::kData, 'o');
  uart.write(U::kFifoControl, 0x03);  // receive FIFO cleared
  EXPECT_EQ(uart.read(U::kLineStatus) & U::Lsr::kDataReady, 0);
  uart.write(U::kFifoControl, 0x05);  // transmit FIFO cleared
  uart.step();
  EXPECT_TRUE(wire.sent.empty());

  wire.incoming = "k";
  uart.step();
  uart.write(U::kFifoControl, 0x00);  // switching the FIFOs off empties them too
  EXPECT_EQ(uart.read(U::kLineStatus) & U::Lsr::kDataReady, 0);
}

// --- interrupt conditions ------------------------------------------------------------------

// Received data interrupts once the FIFO holds the trigger level; fewer bytes report the
// character timeout once the line has gone quiet, and both go when the FIFO is read empty.
TEST(UartInterrupts, ReceivedDataWaitsForTheTriggerLevel) {
  struct Case {
    std::uint8_t fcr;
    std::size_t trigger;
  };
  const Case cases[] = {{0x01, 1}, {0x41, 4}, {0x81, 8}, {0xC1, 14}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "FCR " << int(c.fcr));
    ScriptWire wire;
    Uart16550 uart(wire);
    uart.write(U::kFifoControl, c.fcr);
    uart.write(U::kInterruptEnable, U::Ier::kReceivedData);
    wire.incoming = std::string(c.trigger, 'r');
    uart.step();
    EXPECT_EQ(pending(uart), 0x04);
    uart.read(U::kData);
    if (c.trigger > 1) {
      EXPECT_EQ(pending(uart), 0x01);  // below the trigger, and the line not known quiet yet
      uart.step();
      EXPECT_EQ(pending(uart), 0x0C);
    }
    EXPECT_EQ(read_all(uart).size(), c.trigger - 1);
    EXPECT_EQ(pending(uart), 0x01);
  }
}

TEST(UartInterrupts, AFewBytesBelowTheTriggerReportTheTimeoutAtTheirFirstStep) {
  ScriptWire wire;
  Uart16550 uart(wire);
  uart.write(U::kFifoControl, 0xC1);
  uart.write(U::kInterruptEnable, U::Ier::kReceivedData);
  wire.incoming = "hi!";
  uart.step();
  EXPECT_EQ(uart.read(U::kInterruptId), 0xCC);
  // The service routine's reads take every byte while the timeout stands.
  std::string read;
  while ((uart.read(U::kInterruptId) & 0x06) == 0x04) {
    read += static_cast<char>(uart.read(U::kData));
  }
  EXPECT_EQ(read, "hi!");
}

// Under a steady flow a routine that reads while IIR shows received data stops below the trigger
// level; what it leaves times out at the next step, which then hands over a whole FIFO.
TEST(UartInterrupts, AFloodIsTakenInTurnsOfThreeAndAWholeFifo) {
  ScriptWire wire;
  wire.incoming = std::string(100, 'f');
  Uart16550 uart(wire);
  uart.write(U::kFifoControl, 0xC1);
  uart.write(U::kInterruptEnable, U::Ier::kReceivedData);
  std::vector<std::size_t> taken;
  do {
    uart.step();
    std::size_t n = 0;
    for (; (uart.read(U::kInterruptId) & 0x06) == 0x04; ++n) uart.read(U::kData);
    taken.push_back(n);
  } while (taken.back() > 0 && taken.size() < 20);
  EXPECT_EQ(taken, (std::vector<std::size_t>{3, 16, 3, 16, 3, 16, 3, 16, 3, 16, 5, 0}));
}

TEST(UartInterrupts, ConditionsAreReportedByPriorityAndEachClearsItsOwnWay) {
  ScriptWire wire;
  wire.incoming = "a";
  Uart16550 uart(wire);
  uart.write(U::kInterruptEnable, 0x0F);  // the THR is empty, so this raises THR empty
  uart.step();
  uart.receive_byte('b');  // the holding register is full: an overrun
  wire.lines.dcd = false;
  uart.step();

  EXPECT_EQ(pending(uart), 0x06);  // line status first
  EXPECT_EQ(uart.read(U::kLineStatus), 0x63);
  EXPECT_EQ(pending(uart), 0x04);  // then received data
  EXPECT_EQ(uart.read(U::kData), 'b');
  EXPECT_EQ(pending(uart), 0x02);  // then THR empty, cleared by the IIR read that shows it
  EXPECT_EQ(pending(uart), 0x00);  // then modem status
  EXPECT_EQ(uart.read(U::kModemStatus), 0x38);
  EXPECT_EQ(pending(uart), 0x01);
}

// Each condition shows only while its IER bit is set.
TEST(UartInterrupts, IerMasksEachCondition) {
  struct Case {
    const char* name;
    std::uint8_t ier_bit;
    std::uint8_t code;
    std::function<void(ScriptWire&, Uart16550&)> cause;
  };
  const Case cases[] = {
      {"line status", U::Ier::kLineStatus, 0x06,
       [](ScriptWire&, Uart16550& u) {
         u.receive_byte('1');
         u.receive_byte('2');
       }},
      {"received data", U::Ier::kReceivedData, 0x04,
       [](ScriptWire& w, Uart16550& u) {
         w.incoming = "d";
         u.step();
       }},
      {"THR empty", U::Ier::kThrEmpty, 0x02,
       [](ScriptWire&, Uart16550& u) {
         u.write(U::kData, 't');
         u.step();
       }},
      {"modem status", U::Ier::kModemStatus, 0x00,
       [](ScriptWire& w, Uart16550& u) {
         w.lines.cts = false;
         u.step();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool enabled : {false, true}) {
      ScriptWire wire;
      Uart16550 uart(wire);
      uart.write(U::kInterruptEnable, enabled ? c.ier_bit : U::Ier::kWritable & ~c.ier_bit);
      pending(uart);  // takes the THR-empty interrupt that enabling it raised
      c.cause(wire, uart);
      if (enabled) {
        EXPECT_EQ(pending(uart), c.code);
      } else {
        EXPECT_NE(pending(uart), c.code);
      }
    }
  }
}

// A driver restarts an idle transmitter by writing IER without and then with the THR-empty bit.
TEST(UartInterrupts, EnablingThrEmptyWhileTheThrIsEmptyRaisesItAtOnce) {
  ScriptWire wire;
  Uart16550 uart(wire);
  uart.write(U::kInterruptEnable, 0x0B);
  EXPECT_EQ(pending(uart), 0x02);
  EXPECT_EQ(pending(uart), 0x01);
  uart.write(U::kInterruptEnable, 0x0B);  // the bit was already set: nothing new
  EXPECT_EQ(pending(uart), 0x01);
  uart.write(U::kInterruptEnable, 0x00);
  uart.write(U::kInterruptEnable, 0x0B);
  EXPECT_EQ(pending(uart), 0x02);

  uart.write(U::kInterruptEnable, 0x00);
  uart.write(U::kData, 'x');
  uart.write(U::kInterruptEnable, 0x0B);  // the THR is full: the interrupt waits for the send
  EXPECT_EQ(pending(uart), 0x01);
  uart.step();
  EXPECT_EQ(pending(uart), 0x02);
}

TEST(UartInterrupts, WritingTheThrWithdrawsThrEmpty) {
  ScriptWire wire;
  Uart16550 uart(wire);
  uart.write(U::kInterruptEnable, U::Ier::kThrEmpty);
  uart.write(U::kData, 'x');
  EXPECT_EQ(pending(uart), 0x01);
}

// An overrun is counted only for a line that cannot wait; a full 16550A FIFO keeps what it holds.
TEST(UartInterrupts, AnOverrunKeepsTheFifoAndIsClearedByReadingLsr) {
  ScriptWire wire;
  Uart16550 uart(wire);
  uart.write(U::kFifoControl, 0x01);
  uart.write(U::kInterruptEnable, U::Ier::kLineStatus);
  for (int i = 0; i < 17; ++i) uart.receive_byte(static_cast<std::uint8_t>('A' + i));
  EXPECT_EQ(pending(uart), 0x06);
  EXPECT_EQ(uart.read(U::kLineStatus) & U::Lsr::kErrors, U::Lsr::kOverrun);
  EXPECT_EQ(uart.read(U::kLineStatus) & U::Lsr::kErrors, 0);
  EXPECT_EQ(pending(uart), 0x01);
  EXPECT_EQ(read_all(uart), "ABCDEFGHIJKLMNOP");
}

// --- modem lines ---------------------------------------------------------------------------

TEST(UartModemLines, MsrShowsTheLinesAndWhatChangedSinceTheLastRead) {
  struct Case {
    const char* name;
    ModemLines before;
    ModemLines after;
    std::uint8_t msr;
  };
  const ModemLines all{.cts = true, .dsr = true, .ri = false, .dcd = true};
  const Case cases[] = {
      {"nothing changes", all, all, 0xB0},
      {"CTS drops", all, {.cts = false, .dsr = true, .dcd = true}, 0xA1},
      {"DSR drops", all, {.cts = true, .dsr = false, .dcd = true}, 0x92},
      {"carrier lost", all, {.cts = true, .dsr = true, .dcd = false}, 0x38},
      {"carrier found", {.cts = true}, {.cts = true, .dcd = true}, 0x98},
      {"ring starts", {}, {.ri = true}, 0x40},  // only the trailing edge of a ring is a change
      {"ring ends", {.ri = true}, {}, 0x04},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptWire wire;
    wire.lines = c.before;
    Uart16550 uart(wire);
    wire.lines = c.after;
    uart.step();
    EXPECT_EQ(uart.read(U::kModemStatus), c.msr);
    EXPECT_EQ(uart.read(U::kModemStatus), c.msr & 0xF0);  // the read cleared the changes
  }
}

TEST(UartModemLines, AChangeCaughtBetweenStepsIsSeenByTheNextMsrRead) {
  ScriptWire wire;
  Uart16550 uart(wire);
  uart.write(U::kInterruptEnable, U::Ier::kModemStatus);
  wire.lines.dcd = false;
  EXPECT_EQ(uart.read(U::kModemStatus), 0x38);
  EXPECT_EQ(pending(uart), 0x01);  // the read that saw it also took the interrupt
}

TEST(UartModemLines, DtrAndRtsReachTheWireAtTheFirstMcrWriteAndWhenTheyChange) {
  ScriptWire wire;
  Uart16550 uart(wire);
  EXPECT_TRUE(wire.outputs.empty());
  uart.write(U::kModemControl, 0x0B);
  uart.write(U::kModemControl, 0x0B);
  uart.write(U::kModemControl, 0x09);  // RTS off: the receive ring is nearly full
  uart.write(U::kModemControl, 0x0B);
  uart.write(U::kModemControl, 0x00);  // hang up
  const std::vector<std::string> want{"DTR+", "RTS+", "RTS-", "RTS+", "DTR-", "RTS-"};
  EXPECT_EQ(wire.outputs, want);
}

// --- the interrupt line --------------------------------------------------------------------

TEST(UartLine, Out2GatesTheInterruptLine) {
  ScriptWire wire;
  Uart16550 uart(wire, {.mcr = 0x03});
  std::vector<bool> changes;
  uart.set_interrupt_line([&](bool up) { changes.push_back(up); });
  uart.write(U::kInterruptEnable, U::Ier::kModemStatus);
  wire.lines.cts = false;
  uart.step();
  EXPECT_FALSE(uart.interrupt_line());  // pending, but OUT2 is off
  uart.write(U::kModemControl, 0x0B);
  EXPECT_TRUE(uart.interrupt_line());
  uart.write(U::kModemControl, 0x03);
  EXPECT_FALSE(uart.interrupt_line());
  uart.write(U::kModemControl, 0x0B);
  uart.read(U::kModemStatus);
  EXPECT_FALSE(uart.interrupt_line());
  EXPECT_EQ(changes, (std::vector<bool>{true, false, true, false}));
}

// --- on the PC -----------------------------------------------------------------------------

// A UART on a simulated PC's bus with a small service routine of the test's own on its vector: it
// reads IIR until nothing is pending, takes received bytes, and answers the end of interrupt.
struct PortRig {
  explicit PortRig(ComPort port = kStandardComPorts[0]) : base(port.base), irq(port.irq) {
    attach_uart(pc(), uart, port.base, port.irq);
    pc().dos_set_vector(static_cast<std::uint8_t>(irq + 8), [this](Regs&) { serve(); });
  }
  PortRig(const PortRig&) = delete;
  PortRig& operator=(const PortRig&) = delete;

  void serve() {
    ++interrupts;
    ran_with_interrupts_on |= pc().interrupts_enabled();
    std::uint8_t iir;
    while (clear_conditions && !((iir = pc().inp(base + U::kInterruptId)) & 0x01)) {
      if ((iir & 0x06) == 0x04) received += static_cast<char>(pc().inp(base + U::kData));
      if ((iir & 0x06) == 0x00) pc().inp(base + U::kModemStatus);
      if ((iir & 0x06) == 0x06) pc().inp(base + U::kLineStatus);
    }
    pc().outp(Pic8259::kCommandPort, Pic8259::kEndOfInterrupt);
  }
  // The driver's opening steps: IER, FIFOs, MCR with OUT2, then the IRQ unmasked.
  void open(std::uint8_t ier = U::Ier::kReceivedData) {
    pc().outp(base + U::kInterruptEnable, ier);
    pc().outp(base + U::kFifoControl, 0xC1);
    pc().outp(base + U::kModemControl, 0x0B);
    unmask();
  }
  void unmask() {
    const auto mask = pc().inp(Pic8259::kMaskPort);
    pc().outp(Pic8259::kMaskPort, static_cast<std::uint8_t>(mask & ~(1u << irq)));
  }
  // One moment of the line: the UART works once in this many of the program's port accesses.
  void step() {
    for (unsigned i = 0; i < Pc::kServicesPerTimeStep; ++i) pc().inp(base + U::kScratch);
  }
  Pc& pc() { return machine.pc(); }

  sim::SimMachine machine;
  ScriptWire wire;
  Uart16550 uart{wire};
  std::uint16_t base;
  int irq;
  bool clear_conditions = true;
  int interrupts = 0;
  bool ran_with_interrupts_on = false;
  std::string received;
};

TEST(UartOnPc, TheStandardPortsInterruptOnIrqPlusEight) {
  struct Case {
    int com;
    std::uint16_t base;
    int irq;
  };
  const Case cases[] = {{1, 0x3F8, 4}, {2, 0x2F8, 3}, {3, 0x3E8, 4}, {4, 0x2E8, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "COM" << c.com);
    const ComPort port = kStandardComPorts[static_cast<std::size_t>(c.com - 1)];
    ASSERT_EQ(port.base, c.base);
    ASSERT_EQ(port.irq, c.irq);
    PortRig rig(port);
    std::vector<int> vectors;
    for (int v = 0x08; v <= 0x0F; ++v) {
      const Handler before = rig.pc().dos_get_vector(static_cast<std::uint8_t>(v));
      rig.pc().dos_set_vector(static_cast<std::uint8_t>(v), [&vectors, before, v](Regs& r) {
        vectors.push_back(v);
        if (before) before(r);
      });
    }
    rig.open();
    rig.wire.incoming = "hello";
    rig.step();
    rig.step();
    EXPECT_EQ(vectors, std::vector<int>{c.irq + 8});
    EXPECT_EQ(rig.received, "hello");
  }
}

TEST(UartOnPc, ReceivedBytesReachTheServiceRoutineBetweenTheProgramsSteps) {
  PortRig rig;
  rig.open();
  rig.wire.incoming = "typed ahead by the caller";  // 25 bytes: 3, 16 and 6 at three steps
  for (int i = 0; i < 3; ++i) rig.step();
  EXPECT_EQ(rig.received, "typed ahead by the caller");
  EXPECT_FALSE(rig.ran_with_interrupts_on);
  EXPECT_EQ(rig.pc().pic().in_service(), 0);
}

// Each of these holds the interrupt back; once it is lifted the byte is delivered.
TEST(UartOnPc, AMaskedIrqOut2OffOrInterruptsDisabledHoldTheInterruptBack) {
  struct Case {
    const char* name;
    std::function<void(PortRig&)> hold;
    std::function<void(PortRig&)> lift;
  };
  const Case cases[] = {
      {"IRQ masked", [](PortRig& r) { r.pc().outp(Pic8259::kMaskPort, 0xB8); },
       [](PortRig& r) { r.unmask(); }},
      {"OUT2 off", [](PortRig& r) { r.pc().outp(r.base + U::kModemControl, 0x03); },
       [](PortRig& r) { r.pc().outp(r.base + U::kModemControl, 0x0B); }},
      {"interrupts disabled", [](PortRig& r) { r.pc().disable_interrupts(); },
       [](PortRig& r) { r.pc().enable_interrupts(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PortRig rig;
    rig.open();
    c.hold(rig);
    rig.wire.incoming = "k";
    rig.pc().delay_ms(100);
    EXPECT_EQ(rig.interrupts, 0);
    c.lift(rig);
    EXPECT_EQ(rig.interrupts, 1);
    EXPECT_EQ(rig.received, "k");
  }
}

// The 8259 takes a rising line: a routine that leaves its condition standing gets no second
// interrupt until the line falls and rises again, which the driver causes by writing IER 00h and
// then its value.
TEST(UartOnPc, AConditionLeftStandingNeedsAFreshEdge) {
  PortRig rig(kStandardComPorts[1]);
  rig.clear_conditions = false;
  rig.open();
  rig.wire.incoming = "x";
  rig.pc().delay_ms(100);
  EXPECT_EQ(rig.interrupts, 1);
  EXPECT_TRUE(rig.uart.interrupt_line());
  rig.clear_conditions = true;
  rig.pc().outp(rig.base + U::kInterruptEnable, 0x00);
  EXPECT_EQ(rig.interrupts, 1);
  rig.pc().outp(rig.base + U::kInterruptEnable, U::Ier::kReceivedData);
  EXPECT_EQ(rig.interrupts, 2);
  EXPECT_EQ(rig.received, "x");
}

TEST(UartOnPc, ALineThatFallsBeforeItIsTakenWithdrawsTheRequest) {
  PortRig rig;
  rig.open(U::Ier::kModemStatus);
  rig.pc().disable_interrupts();
  rig.wire.lines.dcd = false;
  rig.step();  // the change is seen and the line rises
  EXPECT_TRUE(rig.uart.interrupt_line());
  EXPECT_EQ(rig.pc().inp(rig.base + U::kModemStatus), 0x38);  // a carrier sample reads MSR first
  rig.pc().enable_interrupts();
  EXPECT_EQ(rig.interrupts, 0);
}

TEST(UartOnPc, AModemLineChangeInterruptsAtTheNextStep) {
  PortRig rig;
  rig.open(U::Ier::kModemStatus);
  rig.wire.lines.cts = false;
  rig.step();
  EXPECT_EQ(rig.interrupts, 1);
  EXPECT_EQ(rig.pc().inp(rig.base + U::kModemStatus), 0xA0);  // the routine took the change
}

// The transmitter takes time: what the program writes leaves at the moment after, not at the
// program's next access; a wait lets it go at once.
TEST(UartOnPc, WrittenBytesLeaveAsTimeMovesAndAWaitSendsThem) {
  PortRig rig;
  rig.open();
  for (char c : std::string("abc"))
    rig.pc().outp(rig.base + U::kData, static_cast<std::uint8_t>(c));
  rig.pc().inp(rig.base + U::kScratch);
  EXPECT_EQ(rig.wire.sent, "");
  rig.step();
  EXPECT_EQ(rig.wire.sent, "abc");
  rig.pc().outp(rig.base + U::kData, 'd');
  rig.pc().wait_for_event(0);
  EXPECT_EQ(rig.wire.sent, "abcd");
}

// A wait whose devices raise an interrupt as it begins serves it and returns without sleeping:
// the program may have waited for just that.
TEST(UartOnPc, AWaitThatServesAnInterruptDoesNotSleep) {
  PortRig rig;
  rig.open(U::Ier::kThrEmpty);
  ASSERT_EQ(rig.interrupts, 1);  // the THR was empty when its interrupt was enabled
  rig.pc().outp(rig.base + U::kData, 'x');
  const std::uint64_t before = rig.machine.clock().now_ms();
  rig.pc().wait_for_event(1000);
  EXPECT_EQ(rig.interrupts, 2);
  EXPECT_EQ(rig.machine.clock().now_ms(), before);
  EXPECT_EQ(rig.wire.sent, "x");
  rig.pc().wait_for_event(1000);  // nothing more to serve: the wait sleeps
  EXPECT_GT(rig.machine.clock().now_ms(), before);
}

// A small interrupt-driven echo through both FIFOs: what the caller types comes back whole and
// in order, in bursts of 15 on THR-empty interrupts.
TEST(UartOnPc, AnInterruptDrivenEchoReturnsEveryByteInOrder) {
  PortRig rig;
  Pc& pc = rig.pc();
  const std::uint16_t base = rig.base;
  std::string queue;
  int bursts = 0;
  pc.dos_set_vector(0x0C, [&](Regs&) {
    std::uint8_t iir;
    while (!((iir = pc.inp(base + U::kInterruptId)) & 0x01)) {
      if ((iir & 0x06) == 0x04) queue += static_cast<char>(pc.inp(base + U::kData));
      if ((pc.inp(base + U::kLineStatus) & U::Lsr::kThrEmpty) && !queue.empty()) {
        const std::size_t burst = std::min<std::size_t>(15, queue.size());
        for (std::size_t i = 0; i < burst; ++i) {
          pc.outp(base + U::kData, static_cast<std::uint8_t>(queue[i]));
        }
        queue.erase(0, burst);
        ++bursts;
      }
    }
    pc.outp(Pic8259::kCommandPort, Pic8259::kEndOfInterrupt);
    // A fresh edge for what arose meanwhile; THR empty only while there is something to send.
    pc.outp(base + U::kInterruptEnable, 0x00);
    pc.outp(base + U::kInterruptEnable, queue.empty() ? 0x01 : 0x03);
  });
  rig.open(0x01);
  std::string typed;
  for (int i = 0; i < 300; ++i) typed += static_cast<char>(' ' + i % 90);
  rig.wire.incoming = typed;
  for (int i = 0; i < 1000 && rig.wire.sent.size() < typed.size(); ++i) rig.step();
  EXPECT_EQ(rig.wire.sent, typed);
  EXPECT_TRUE(queue.empty());
  EXPECT_GE(bursts, 20);
}

// The program asks the machine whether a modem stands behind a line: a UART's wire says so for
// its base address; a line the machine has no wire for is taken to have one.
TEST(UartOnPc, TheWireOfAPortTellsWhetherAModemIsBehindIt) {
  struct NoModemWire : ScriptWire {
    bool has_modem() const override { return false; }
  };
  sim::SimMachine machine;
  Pc& pc = machine.pc();
  ScriptWire modem_wire;
  NoModemWire socket_wire;
  Uart16550 com1(modem_wire);
  Uart16550 com2(socket_wire);
  attach_uart(pc, com1, 0x3F8, 4);
  attach_uart(pc, com2, 0x2F8, 3);
  EXPECT_TRUE(pc.modem_on_line(Pc::LineKind::kUart, 0x3F8));
  EXPECT_FALSE(pc.modem_on_line(Pc::LineKind::kUart, 0x2F8));
  EXPECT_TRUE(pc.modem_on_line(Pc::LineKind::kUart, 0x3E8));
  EXPECT_TRUE(pc.modem_on_line(Pc::LineKind::kFossil, 0));
  NullWire nothing;
  pc.connect_line(Pc::LineKind::kFossil, 0, &nothing);
  EXPECT_FALSE(pc.modem_on_line(Pc::LineKind::kFossil, 0));
  pc.connect_line(Pc::LineKind::kFossil, 0, nullptr);
  EXPECT_TRUE(pc.modem_on_line(Pc::LineKind::kFossil, 0));
}

// A wire whose hang-up wakes the machine (a pty or a socket) spares the carrier samples on the
// clock while it is up; a modem's DCD, and a line already gone, are sampled.
TEST(UartOnPc, OnlyALineWhoseHangUpWakesTheMachineSparesTheCarrierSamples) {
  struct Case {
    const char* name;
    bool hang_up_wakes;
    bool gone_before;
    bool sampling_spared;
  };
  const Case cases[] = {
      {"a modem's DCD", false, false, false},
      {"a pty or a socket", true, false, true},
      {"a pty whose other side closed", true, true, false},
  };
  for (const Case& c : cases) {
    struct HangUpWire : ScriptWire {
      bool hang_up_wakes() const override { return wakes; }
      bool hung_up() const override { return gone; }
      bool wakes = false;
      bool gone = false;
    };
    sim::SimMachine machine;
    HangUpWire wire;
    wire.wakes = c.hang_up_wakes;
    wire.gone = c.gone_before;
    Uart16550 com1(wire);
    attach_uart(machine.pc(), com1, 0x3F8, 4);
    EXPECT_EQ(machine.pc().carrier_loss_wakes(), c.sampling_spared) << c.name;
    wire.gone = true;  // the far end closes during the call
    EXPECT_FALSE(machine.pc().carrier_loss_wakes()) << c.name;
  }
}

}  // namespace
}  // namespace qpool::pc
