// The sysop's F5: out to the command interpreter named by COMSPEC and back, on every kind of
// call, on the simulated machine.
#include "door/sysop/dos_shell.hpp"

#include <gtest/gtest.h>

#include <string>

#include "door/sysop/sysop_keys.hpp"
#include "pc/bios_keys.hpp"
#include "pc/uart16550.hpp"
#include "support/sim_door.hpp"

namespace qpool::door {
namespace {

using pc::Uart16550;

constexpr const char* kComspec = "C:\\COMMAND.COM";
const std::string kLeft = "\r\nSysop has exited to DOS, please standby ...\r\n";
const std::string kBack = "\r\nSysop has returned. Thanks for waiting. \r\n";

class DosShellTest : public ::testing::Test {
 protected:
  DosShellTest() { keys.attach(); }

  sim::SimPrograms& programs() { return sim.machine.programs(); }
  DoorState& state() { return sim.door.state(); }
  std::uint64_t now() { return sim.machine.clock().now_ms(); }

  // COMSPEC names a command interpreter that runs for `runs_ms`; `during` runs as it starts.
  void install_shell(std::uint64_t runs_ms, std::function<void(std::uint64_t)> during = {}) {
    programs().variables["COMSPEC"] = kComspec;
    programs().programs[kComspec] = {.runs_ms = runs_ms, .on_start = std::move(during)};
  }

  // F5 as the sysop presses it while the game waits for a key: taken, so the game gets no key
  // from the sysop; the poll that took it goes on to the caller's line and returns what it finds.
  std::uint16_t press_f5() {
    sim.machine.press(pc::bios_keys::kF5);
    return sim.door.door_inkey();
  }

  std::string screen_text() {
    std::string text;
    for (int row = 1; row <= 25; ++row) text += sim.machine.row_text(row) + "\n";
    return text;
  }

  test::SimDoor sim;
  SysopKeys keys{sim.door};
};

TEST_F(DosShellTest, OnALocalCallTheShellRunsWithTheTickSuspendedAndNoUartIsTouched) {
  sim::SimLine& com1 = sim.machine.attach_line(1);
  sim.open_local();
  std::string screen_at_start;
  std::uint16_t busy_at_start = 0;
  install_shell(180'000, [&](std::uint64_t) {
    screen_at_start = screen_text();
    busy_at_start = state().tick_busy;
  });
  EXPECT_EQ(press_f5(), 0);
  ASSERT_EQ(programs().runs.size(), 1U);
  EXPECT_EQ(programs().runs[0].program, kComspec);
  EXPECT_EQ(programs().runs[0].tail, "");
  EXPECT_NE(screen_at_start.find("Sysop has exited to DOS, please standby ..."), std::string::npos);
  EXPECT_EQ(screen_at_start.find("Sysop has returned."), std::string::npos);
  EXPECT_NE(screen_text().find("Sysop has returned. Thanks for waiting."), std::string::npos);
  EXPECT_EQ(busy_at_start, 1);
  // Three minutes in the shell counted no idle time; once back, the tick counts again.
  EXPECT_EQ(state().tick_busy, 0);
  EXPECT_EQ(state().idle_minutes, 0);
  sim.door.pause_seconds(65);
  EXPECT_EQ(state().idle_minutes, 1);
  EXPECT_EQ(sim.machine.uart(1).read(Uart16550::kInterruptEnable), 0);
  EXPECT_TRUE(com1.changes.empty());
}

TEST_F(DosShellTest, TheWholeScreenIsTheShellsAndTheAttributeAndStatusBarComeBack) {
  sim.open_local();
  sim.door.screen().local_set_attr(0x1E);
  int bottom_at_start = 0;
  install_shell(1000, [&](std::uint64_t) {
    bottom_at_start = sim.door.screen().window_bottom();
    sim.door.screen().local_set_attr(0x07);  // as DOS leaves it
  });
  EXPECT_EQ(press_f5(), 0);
  EXPECT_EQ(bottom_at_start, 24);
  EXPECT_EQ(sim.door.screen().local_get_attr(), 0x1E);
  EXPECT_EQ(sim.door.screen().window_bottom(), 22);
  EXPECT_EQ(sim.machine.cell(25, 1).attr, StatusLine::kBarAttr);
}

// Nothing runs and nothing waits; the caller reads both messages all the same.
TEST_F(DosShellTest, WithoutAStartableComspecTheShellReturnsAtOnceWithBothMessages) {
  struct Case {
    const char* name;
    std::optional<std::string> comspec;
  };
  for (const Case& c :
       {Case{"unset", std::nullopt}, Case{"empty", ""}, Case{"not a program", "C:\\NOSUCH.COM"}}) {
    SCOPED_TRACE(c.name);
    test::SimDoor fresh;
    SysopKeys fresh_keys{fresh.door};
    fresh_keys.attach();
    sim::SimFossil& caller = fresh.open_remote();
    if (c.comspec) fresh.machine.programs().variables["COMSPEC"] = *c.comspec;
    const std::uint64_t before = fresh.machine.clock().now_ms();
    EXPECT_TRUE(fresh_keys.sysop_key(pc::bios_keys::kF5));
    EXPECT_EQ(fresh.machine.clock().now_ms(), before);
    EXPECT_TRUE(fresh.machine.programs().runs.empty());
    EXPECT_EQ(caller.sent, kLeft + kBack);
    EXPECT_EQ(fresh.door.state().tick_busy, 0);
  }
}

TEST_F(DosShellTest, OverAFossilPortTheUartIsLeftAloneAndTheTickResumes) {
  sim.machine.attach_line(1);
  sim::SimFossil& caller = sim.open_remote();
  std::string sent_at_start;
  install_shell(120'000, [&](std::uint64_t started) {
    sent_at_start = caller.sent;
    sim.machine.clock().at(started + 1000, [&] { caller.type("hi"); });
  });
  // What the caller typed meanwhile waited for the door.
  EXPECT_EQ(press_f5(), 'h');
  EXPECT_EQ(sent_at_start, kLeft);
  EXPECT_EQ(caller.sent, kLeft + kBack);
  EXPECT_EQ(sim.machine.uart(1).read(Uart16550::kInterruptEnable), 0);
  EXPECT_EQ(sim.machine.uart(1).read(Uart16550::kModemControl), Uart16550::Settings{}.mcr);
  EXPECT_EQ(state().tick_busy, 0);
  EXPECT_EQ(state().idle_minutes, 0);
  sim.door.pause_seconds(65);
  EXPECT_EQ(state().idle_minutes, 1);
  EXPECT_EQ(sim.door.door_get_remote_key(), 'i');
}

// A program run from the shell reprograms the UART and the carrier drops while the sysop is
// away: the port is set up again on the way back, and the lost carrier is noticed only then.
TEST_F(DosShellTest, OverAUartTheUartIsSetUpAgainAndALostCarrierIsNoticedAfterTheShell) {
  sim::SimLine& line = sim.open_uart(1);
  Uart16550& uart = sim.machine.uart(1);
  install_shell(30'000, [&](std::uint64_t started) {
    sim.machine.clock().at(started + 5000, [&] { line.type("abc"); });
    sim.machine.clock().at(started + 20'000, [&] {
      uart.write(Uart16550::kInterruptEnable, 0x00);
      uart.write(Uart16550::kModemControl, 0x03);  // OUT2 off: no interrupt reaches the PC
    });
    sim.machine.clock().at(started + 25'000, [&] { line.set_carrier(false); });
  });
  // The caller's bytes came in while the sysop was away, through the UART's own interrupt.
  EXPECT_EQ(press_f5(), 'a');
  EXPECT_EQ(sim.door.comm().comm_rx_count(), 2);
  EXPECT_EQ(uart.read(Uart16550::kModemControl), 0x0B);  // DTR, RTS and OUT2 again
  EXPECT_NE(uart.read(Uart16550::kInterruptEnable) & Uart16550::Ier::kReceivedData, 0);
  EXPECT_EQ(state().call_ended, 0);
  EXPECT_EQ(sim.door.comm().tick().carrier_low_samples, 0);
  sim.door.pause_seconds(6);
  EXPECT_EQ(state().call_ended, 1);
  EXPECT_EQ(state().exit_reason, EXIT_CARRIER_LOST);
  EXPECT_EQ(line.sent.substr(0, kLeft.size()), kLeft);  // the return reaches no caller
}

}  // namespace
}  // namespace qpool::door
