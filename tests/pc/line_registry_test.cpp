// The machine's registry of the wires behind its serial lines, on lines of the simulated machine.
#include "pc/line_registry.hpp"

#include <gtest/gtest.h>

#include "sim/sim_clock.hpp"
#include "sim/sim_line.hpp"

namespace qpool::pc {
namespace {

using Kind = LineRegistry::Kind;

// A line that counts the times it was asked to pass on what it holds.
class CountingLine : public sim::SimLine {
 public:
  using SimLine::SimLine;
  void flush_when_idle() override { ++flushes; }
  int flushes = 0;
};

class LineRegistryTest : public ::testing::Test {
 protected:
  sim::SimClock clock;
  CountingLine socket{clock};
  CountingLine modem{clock};
  LineRegistry lines;
};

TEST_F(LineRegistryTest, ALineWithoutAWireHasAModemAndNeverHangsUp) {
  EXPECT_TRUE(lines.modem_on(Kind::kUart, 0x3F8));
  EXPECT_FALSE(lines.hung_up(Kind::kUart, 0x3F8));
  EXPECT_FALSE(lines.any_hung_up());
}

TEST_F(LineRegistryTest, EachLineIsFoundByItsKindAndNumber) {
  socket.modem = false;
  lines.connect(Kind::kFossil, 0, &socket);
  lines.connect(Kind::kUart, 0x3F8, &modem);
  EXPECT_FALSE(lines.modem_on(Kind::kFossil, 0));
  EXPECT_TRUE(lines.modem_on(Kind::kUart, 0x3F8));
  EXPECT_TRUE(lines.modem_on(Kind::kUart, 0));  // port 0 of a FOSSIL driver is another line
  socket.close();
  EXPECT_TRUE(lines.hung_up(Kind::kFossil, 0));
  EXPECT_FALSE(lines.hung_up(Kind::kUart, 0x3F8));
  EXPECT_TRUE(lines.any_hung_up());
}

TEST_F(LineRegistryTest, ANullWireTakesTheLineAway) {
  socket.modem = false;
  socket.close();
  lines.connect(Kind::kFossil, 0, &socket);
  lines.connect(Kind::kFossil, 0, nullptr);
  EXPECT_TRUE(lines.modem_on(Kind::kFossil, 0));
  EXPECT_FALSE(lines.any_hung_up());
  lines.flush_when_idle();
  EXPECT_EQ(socket.flushes, 0);
}

TEST_F(LineRegistryTest, EveryWireIsAskedToPassOnWhatItHolds) {
  lines.connect(Kind::kFossil, 0, &socket);
  lines.connect(Kind::kUart, 0x2F8, &modem);
  lines.flush_when_idle();
  EXPECT_EQ(socket.flushes, 1);
  EXPECT_EQ(modem.flushes, 1);
}

}  // namespace
}  // namespace qpool::pc
