// The FOSSIL driver on the simulated machine's scripted line: what it answers, how it waits for a
// line that takes nothing, and how its drain gives up.
#include "pc/fossil_driver.hpp"

#include <gtest/gtest.h>

#include "sim/sim_line.hpp"
#include "sim/sim_machine.hpp"

namespace qpool::pc {
namespace {

class FossilDriverTest : public ::testing::Test {
 protected:
  std::uint16_t call(std::uint16_t ax, std::uint16_t port = 0) {
    Regs regs;
    regs.ax = ax;
    regs.dx = port;
    machine.pc().int86(Pc::kSerialVector, regs);
    return regs.ax;
  }
  std::uint16_t transmit(char c) {
    return call(static_cast<std::uint16_t>(0x0100 | static_cast<std::uint8_t>(c)));
  }

  sim::SimMachine machine;
  sim::SimLine line{machine.clock()};
  FossilDriver driver{machine.pc(), line, 0};
};

TEST_F(FossilDriverTest, AnInitialiseRequestIsAnsweredWithTheSignatureAndRaisesTheLines) {
  EXPECT_EQ(call(0x1C00), 0x1954);
  EXPECT_TRUE(line.dtr);
  EXPECT_TRUE(line.rts);
  EXPECT_EQ(call(0x1C00, 1), 0x1C00);  // another port: the BIOS service, which leaves AX
}

TEST_F(FossilDriverTest, AnOlderDriverAnswersOnlyFunction04) {
  driver.settings().answers_1c00 = false;
  EXPECT_EQ(call(0x1C00), 0x1C00);
  EXPECT_EQ(call(0x0400), 0x1954);
}

TEST_F(FossilDriverTest, BytesGoToTheLineInOrderAndTheCallersComeBackInOrder) {
  call(0x1C00);
  for (char c : std::string("HI\xff")) EXPECT_EQ(transmit(c) >> 8, 0x60);
  EXPECT_EQ(line.sent, "HI\xff");
  line.type(
      "\xff"
      "A");
  EXPECT_EQ(call(0x0C00), 0x00FF);            // FFh waiting is not "nothing waiting"
  EXPECT_EQ(call(0x0300) >> 8 & 0x01, 0x01);  // data ready
  EXPECT_EQ(call(0x0200) & 0xFF, 0xFF);
  EXPECT_EQ(call(0x0200) & 0xFF, 'A');
  EXPECT_EQ(call(0x0C00), 0xFFFF);
}

// A caller who stops reading: the transmit sleeps until its patience runs out, waking the machine
// a few times rather than spinning, and tells the door it timed out.
TEST_F(FossilDriverTest, ATransmitTheLineDoesNotTakeTimesOutAfterItsPatienceAsleep) {
  call(0x1C00);
  line.room = 0;
  const std::uint64_t start = machine.clock().now_ms();
  const std::uint64_t waits = machine.clock().waits();
  EXPECT_EQ(transmit('x') >> 8, 0x80);
  EXPECT_GE(machine.clock().now_ms() - start, driver.settings().transmit_patience_ms);
  EXPECT_LT(machine.clock().waits() - waits, 40U);
  EXPECT_EQ(line.sent, "");
  line.room = SIZE_MAX;
  EXPECT_EQ(transmit('y') >> 8, 0x60);
  EXPECT_EQ(line.sent, "y");
}

// A line that comes back within the patience takes the byte: nothing is lost.
TEST_F(FossilDriverTest, ATransmitThatWaitsSendsItsByteOnceTheLineTakesMore) {
  call(0x1C00);
  line.room = 0;
  machine.clock().at(machine.clock().now_ms() + 300, [this] { line.room = SIZE_MAX; });
  EXPECT_EQ(transmit('x') >> 8, 0x60);
  EXPECT_EQ(line.sent, "x");
}

TEST_F(FossilDriverTest, TheCarrierAndTheModemLinesComeFromTheLine) {
  call(0x1C00);
  EXPECT_EQ(call(0x0300) & 0xB8, 0xB8);  // DCD, DSR, CTS and the bit always set
  line.set_carrier(false);
  EXPECT_EQ(call(0x0300) & 0x80, 0);
  call(0x0600);
  EXPECT_FALSE(line.dtr);
}

// A wire that holds what it is sent and passes on nothing: a caller who has stopped reading.
class HoldingWire : public Wire {
 public:
  std::size_t send(std::span<const std::uint8_t> bytes) override {
    held.append(bytes.begin(), bytes.end());
    return bytes.size();
  }
  std::size_t receive(std::span<std::uint8_t>) override { return 0; }
  ModemLines modem_lines() override { return {.cts = true, .dsr = true, .ri = false, .dcd = true}; }
  void set_dtr(bool) override {}
  void set_rts(bool) override {}
  std::size_t unsent() const override { return held.size(); }
  void purge_unsent() override { held.clear(); }
  std::string held;
};

// The door's drain gives a line that takes nothing up once; the release right after it does not
// wait it out again, so a stalled caller costs the close one wait, not two.
TEST(FossilDriverDrain, GivesUpOnceOnALineThatTakesNothingAndThePurgeEmptiesIt) {
  sim::SimMachine machine;
  HoldingWire wire;
  FossilDriver driver(machine.pc(), wire, 0);
  Regs regs;
  const auto call = [&](std::uint16_t ax) {
    regs.ax = ax;
    regs.dx = 0;
    machine.pc().int86(Pc::kSerialVector, regs);
  };
  call(0x1C00);
  call(0x0141);  // 'A' transmitted; the line never takes it
  std::uint64_t start = machine.clock().now_ms();
  call(0x0800);  // drain
  EXPECT_GE(machine.clock().now_ms() - start, driver.settings().drain_stall_ms);
  start = machine.clock().now_ms();
  call(0x1D00);  // release, nothing having moved
  EXPECT_LT(machine.clock().now_ms() - start, 100U);
  call(0x0900);  // purge
  EXPECT_EQ(wire.held, "");
}

}  // namespace
}  // namespace qpool::pc
