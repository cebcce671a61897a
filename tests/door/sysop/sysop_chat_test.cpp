// The sysop's chat (F10) on the simulated machine: what the caller receives byte for byte, what
// the sysop's screen shows, how it ends, and that an idle chat sleeps.
#include "door/sysop/sysop_chat.hpp"

#include <gtest/gtest.h>

#include <string>

#include "door/sysop/sysop_keys.hpp"
#include "pc/bios_keys.hpp"
#include "support/sim_door.hpp"

namespace qpool::door {
namespace {

namespace keys = pc::bios_keys;

constexpr std::string_view kClear = "\x1b[2J";
constexpr std::string_view kOpening = "Press (ESC) to end chat mode. Sysop chat active. \r\n";
constexpr std::string_view kClosing = "\r\nSysop chat ended. ";

std::string opened() { return std::string(kClear) + std::string(kOpening); }
std::string ended() { return std::string(kClear) + std::string(kClosing); }

class SysopChatTest : public ::testing::Test {
 protected:
  SysopChatTest() : line(sim.open_remote()) { sysop.attach(); }

  // The caller types `bytes` at machine time `ms`.
  void caller_types_at(std::uint64_t ms, std::string bytes) {
    sim.machine.clock().at(ms, [this, bytes] { line.type(bytes); });
  }
  void sysop_presses_at(std::uint64_t ms, std::uint16_t key) {
    sim.machine.clock().at(ms, [this, key] { sim.machine.press(key); });
  }
  // The sysop presses F10 at a prompt; the prompt's poll returns once the chat is over.
  std::uint16_t chat() {
    sim.machine.press(keys::kF10);
    return sim.door.door_inkey();
  }
  std::string row(int r) { return sim.machine.row_text(r); }

  test::SimDoor sim;
  sim::SimFossil& line;
  SysopKeys sysop{sim.door};
};

TEST_F(SysopChatTest, TheCallersTypingReachesBothScreensWithEnterAsANewLine) {
  caller_types_at(1000, "hi\r");
  sim.machine.type_at(2000, "\x1b");
  EXPECT_EQ(chat(), 0);
  EXPECT_EQ(line.sent, opened() + "hi\r\n" + ended());
  EXPECT_FALSE(sim.door.call_ended());
  // The sysop's screen as it stood before the closing clear, seen through its cursor: the chat's
  // text ends at the top after the clear, the closing line below it.
  EXPECT_EQ(row(1), std::string(80, ' '));
  EXPECT_EQ(row(2).substr(0, 19), "Sysop chat ended.  ");
}

TEST_F(SysopChatTest, BothSidesSeeBothSidesTyping) {
  caller_types_at(1000, "hi\r");
  sim.machine.type_at(1500, "ok");
  sim.machine.clock().at(3000, [this] {
    // Before the sysop's ESC: the local screen holds what both typed.
    EXPECT_EQ(row(1).substr(0, 49), std::string(kOpening.substr(0, 49)));
    EXPECT_EQ(row(2).substr(0, 3), "hi ");
    EXPECT_EQ(row(3).substr(0, 3), "ok ");
    sim.machine.type("\r\x1b");
  });
  EXPECT_EQ(chat(), 0);
  EXPECT_EQ(line.sent, opened() + "hi\r\nok\r\n" + ended());
}

TEST_F(SysopChatTest, AnEscFromTheCallerIsShownAndDoesNotEndIt) {
  caller_types_at(1000, "\x1b");
  caller_types_at(2000, "x");
  sim.machine.type_at(3000, "\x1b");
  EXPECT_EQ(chat(), 0);
  EXPECT_EQ(line.sent, opened() + "\x1bx" + ended());
}

TEST_F(SysopChatTest, F10InsideAChatOpensAnotherThatEndsBackInTheFirst) {
  sysop_presses_at(1000, keys::kF10);
  caller_types_at(2000, "a");
  sim.machine.type_at(3000, "\x1b");  // ends the inner chat only
  caller_types_at(4000, "b");
  sim.machine.type_at(5000, "\x1b");
  EXPECT_EQ(chat(), 0);
  EXPECT_EQ(line.sent, opened() + opened() + "a" + ended() + "b" + ended());
}

TEST_F(SysopChatTest, F8InsideAChatEndsItAtTheNextPassAndTheCall) {
  caller_types_at(1000, "a");
  sysop_presses_at(2000, keys::kF8);
  EXPECT_EQ(chat(), 0);
  EXPECT_TRUE(sim.door.call_ended());
  EXPECT_EQ(sim.door.state().exit_reason, EXIT_SYSOP);
  // An ended call clears no screen; the closing line still goes.
  EXPECT_EQ(line.sent, opened() + "a" + std::string(kClosing));
}

TEST_F(SysopChatTest, ALostCarrierEndsTheChat) {
  sim.machine.clock().at(1000, [this] { line.set_carrier(false); });
  EXPECT_EQ(chat(), 0);
  EXPECT_TRUE(sim.door.call_ended());
  EXPECT_EQ(sim.door.state().exit_reason, EXIT_CARRIER_LOST);
}

// The sysop's Ctrl-Break ends the chat and the call as soon as the machine takes it.
TEST_F(SysopChatTest, ACtrlBreakEndsTheChatAtOnce) {
  sim.machine.clock().at(1000, [this] { sim.machine.console().queue_break(); });
  EXPECT_EQ(chat(), 0);
  EXPECT_TRUE(sim.door.call_ended());
  EXPECT_EQ(sim.machine.clock().now_ms(), 1000u);
}

TEST_F(SysopChatTest, TheSysopsOtherKeysWorkInsideIt) {
  sysop_presses_at(1000, pc::bios_keys::alt_letter('h'));
  sysop_presses_at(2000, keys::kF1);  // not taken: passed over, not shown
  sim.machine.type_at(3000, "\x1b");
  EXPECT_EQ(chat(), 0);
  EXPECT_EQ(line.sent, opened() + ended());
  EXPECT_EQ(sysop.status().status_page, 2);  // Alt-H went on to the help page
}

// A chat where nobody types waits in the machine as a key poll does: it wakes at the ticks that
// count (the carrier's samples), not at each of the 1100 ticks of the minute. (A chat that never
// waited would never let the machine's clock reach the ESC.)
TEST_F(SysopChatTest, AnIdleChatSleeps) {
  sim.machine.type_at(60'000, "\x1b");
  const std::uint64_t waits_before = sim.machine.clock().waits();
  EXPECT_EQ(chat(), 0);
  EXPECT_EQ(sim.machine.clock().now_ms(), 60'000u);
  EXPECT_LT(sim.machine.clock().waits() - waits_before, 200u);
}

}  // namespace
}  // namespace qpool::door
