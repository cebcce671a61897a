// The end of a call as the caller and the door meet it, on the simulated machine: a screen's
// pause ends once the call has ended, a Ctrl-Break that finds the sysop's F8 unread ends the call
// as the F8 does, and the closing message of every end leaves whole on our UART's line.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "door/call/door.hpp"
#include "door/sysop/sysop_keys.hpp"
#include "pc/bios_keys.hpp"
#include "support/sim_door.hpp"

namespace qpool::door {
namespace {

constexpr std::uint64_t kPauseMs = 8000;

std::uint64_t now(test::SimDoor& sim) { return sim.machine.clock().now_ms(); }

void at(test::SimDoor& sim, std::uint64_t ms, std::function<void()> event) {
  sim.machine.clock().at(ms, std::move(event));
}

// The ways a call ends under a pause: the caller hangs up (the carrier watch's ten samples), the
// sysop's Ctrl-Break, and a BBS's SIGTERM (its F8 waits unread, then a Ctrl-Break follows).
struct Ending {
  const char* name;
  std::function<void(test::SimDoor&, sim::SimLine&)> begin;  // at 1 s into the pause
  std::uint64_t latest_ms;                                   // the pause is over by then
  ExitReason reason;
};

const Ending kEndings[] = {
    {"CtrlBreak", [](test::SimDoor& sim, sim::SimLine&) { sim.machine.pc().ctrl_break(); }, 1000,
     EXIT_NORMAL},
    {"HangUp", [](test::SimDoor&, sim::SimLine& line) { line.set_carrier(false); }, 6500,
     EXIT_CARRIER_LOST},
    {"SigtermsF8ThenCtrlBreak",
     [](test::SimDoor& sim, sim::SimLine&) {
       sim.machine.pc().keyboard().push(pc::bios_keys::kF8);
       at(sim, now(sim) + 2000, [&sim] { sim.machine.pc().ctrl_break(); });
     },
     3000, EXIT_SYSOP},
};

TEST(PauseOfAnEndedCall, EndsAsSoonAsTheCallHasEnded) {
  for (const Ending& e : kEndings) {
    test::SimDoor sim;
    SysopKeys keys{sim.door};
    keys.attach();
    sim::SimLine& line = sim.open_uart();
    const std::uint64_t start = now(sim);
    at(sim, start + 1000, [&] { e.begin(sim, line); });
    sim.door.pause_seconds(8);
    EXPECT_EQ(sim.door.state().call_ended, 1) << e.name;
    EXPECT_GE(now(sim) - start, 1000u) << e.name;
    EXPECT_LE(now(sim) - start, e.latest_ms) << e.name;
    EXPECT_EQ(sim.door.state().exit_reason, e.reason) << e.name;
  }
}

// A call that goes on is held for the whole pause, asleep, and the keys typed meanwhile, the
// caller's and the sysop's, wait for the next key read.
TEST(PauseOfAnEndedCall, APauseOfAGoingCallHoldsItsSecondsAndKeepsTheKeys) {
  test::SimDoor sim;
  sim::SimLine& line = sim.open_uart();
  const std::uint64_t start = now(sim);
  at(sim, start + 1000, [&] { line.type("q"); });
  at(sim, start + 2000, [&] { sim.machine.pc().keyboard().push('x'); });
  const std::uint64_t waits_before = sim.machine.clock().waits();
  sim.door.pause_seconds(8);
  EXPECT_EQ(now(sim) - start, kPauseMs);
  EXPECT_LT(sim.machine.clock().waits() - waits_before, 400u);
  EXPECT_EQ(sim.door.state().call_ended, 0);
  EXPECT_EQ(sim.door.door_inkey(), 'x');
  EXPECT_EQ(sim.door.door_inkey(), 'q');
}

// A Ctrl-Break that finds an F8 at the front of the keyboard's buffer takes it: the call ends with
// the sysop's reason, and the key is gone, so no later key poll (the drain of the close) reads it
// again. Any other key stays, and the Ctrl-Break leaves the reason as it was.
TEST(CtrlBreak, AfterAnUnreadF8EndsTheCallAsTheF8Does) {
  struct Case {
    const char* name;
    std::vector<std::uint16_t> waiting;
    ExitReason reason;
    std::size_t keys_left;
  };
  const Case cases[] = {
      {"F8", {pc::bios_keys::kF8}, EXIT_SYSOP, 0},
      {"NoKey", {}, EXIT_NORMAL, 0},
      {"F8BehindAKey", {'x', pc::bios_keys::kF8}, EXIT_NORMAL, 2},
      {"F9", {pc::bios_keys::kF9}, EXIT_NORMAL, 1},
  };
  for (const Case& k : cases) {
    test::SimDoor sim;
    SysopKeys keys{sim.door};
    keys.attach();
    sim.open_uart();
    pc::Keyboard& keyboard = sim.machine.pc().keyboard();
    for (const std::uint16_t key : k.waiting) keyboard.push(key);
    sim.machine.pc().ctrl_break();
    EXPECT_EQ(sim.door.state().call_ended, 1) << k.name;
    EXPECT_EQ(sim.door.state().exit_reason, k.reason) << k.name;
    std::size_t left = 0;
    for (; keyboard.waiting(); ++left) keyboard.read();
    EXPECT_EQ(left, k.keys_left) << k.name;
  }
}

// A remote call on COM1 opened as the start-up opens it, so that the caller's minutes are counted
// at every key poll from here to the close.
sim::SimLine& open_counted_call(test::SimDoor& sim, std::int16_t minutes_left) {
  sim::SimLine& line = sim.machine.attach_line(1);
  sim.door.call.game_reads_drop_file = 1;
  sim.door.caller.com_port = 1;
  sim.door.caller.connect_speed = "38400";
  sim.door.caller.minutes_left = minutes_left;
  std::string path = "DOOR.SYS";
  EXPECT_EQ(sim.door.door_open(path), DOOR_OK);
  sim.door.state().color_enabled = 1;
  sim.door.state().local_display_on = 1;
  return line;
}

// Each end of the call, at a key poll, on our UART: the caller reads the whole closing message,
// which the close sends after its newline and the exit colour.
TEST(ClosingMessage, LeavesWholeOnTheUartLineWhateverEndedTheCall) {
  struct Case {
    const char* name;
    std::function<void(test::SimDoor&)> end;
    std::string message;
  };
  const Case cases[] = {
      {"TimeExpired", [](test::SimDoor& sim) { sim.machine.pc().delay_ms(61'000); },
       "\r\n\x07 Returning to system, time Expired!"},
      {"SysopsF8", [](test::SimDoor& sim) { sim.machine.pc().keyboard().push(pc::bios_keys::kF8); },
       "\r\n\x07Sysop has requested your return to the board..."},
  };
  for (const Case& k : cases) {
    test::SimDoor sim;
    SysopKeys keys{sim.door};
    keys.attach();
    sim::SimLine& line = open_counted_call(sim, 0);
    k.end(sim);
    sim.door.door_wait_key();
    ASSERT_EQ(sim.door.state().call_ended, 1) << k.name;
    line.take_sent();
    sim.door.door_close();
    EXPECT_EQ(line.take_sent(), "\r\n\x1b[1;35m" + k.message) << k.name;
  }
}

}  // namespace
}  // namespace qpool::door
