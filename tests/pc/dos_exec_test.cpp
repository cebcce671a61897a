// DOS's EXEC and the environment on the simulated machine: what is run, what the machine goes on
// doing while the program runs, and a machine with nothing to run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/uart16550.hpp"
#include "sim/sim_machine.hpp"

namespace qpool::pc {
namespace {

TEST(DosExec, WithoutAProgramHostNothingStartsAndNoVariableIsSet) {
  sim::SimClock clock;
  sim::SimConsole console;
  Pc pc(clock, console);
  EXPECT_FALSE(pc.environment("COMSPEC"));
  Regs regs;
  regs.ax = Regs::pair(dos::kExec, dos::kLoadAndExecute);
  pc.int86(Pc::kDosVector, regs);
  EXPECT_TRUE(regs.carry);
  EXPECT_EQ(regs.ax, dos::kFileNotFound);
  EXPECT_FALSE(pc.dos_exec("C:\\COMMAND.COM", ""));
}

TEST(DosExec, TheEnvironmentIsTheHostsTable) {
  sim::SimMachine machine;
  machine.programs().variables["COMSPEC"] = "C:\\COMMAND.COM";
  EXPECT_EQ(machine.pc().environment("COMSPEC"), "C:\\COMMAND.COM");
  EXPECT_FALSE(machine.pc().environment("comspec"));  // names are the host's, exactly
  EXPECT_FALSE(machine.pc().environment("PATH"));
}

TEST(DosExec, RunsTheNamedProgramWithItsTailAndReturnsWhenItEnds) {
  sim::SimMachine machine;
  machine.programs().programs["C:\\DOS\\EDIT.COM"] = {.runs_ms = 5000};
  EXPECT_TRUE(machine.pc().dos_exec("C:\\DOS\\EDIT.COM", "README.TXT"));
  ASSERT_EQ(machine.programs().runs.size(), 1U);
  const sim::SimPrograms::Run& run = machine.programs().runs[0];
  EXPECT_EQ(run.program, "C:\\DOS\\EDIT.COM");
  EXPECT_EQ(run.tail, "README.TXT");
  EXPECT_EQ(run.started_ms, 0U);
  EXPECT_EQ(machine.clock().now_ms(), 5000U);

  EXPECT_FALSE(machine.pc().dos_exec("C:\\DOS\\MISSING.COM", ""));
  EXPECT_EQ(machine.programs().runs.size(), 1U);
  EXPECT_EQ(machine.clock().now_ms(), 5000U);
}

// The ticks that fall while the program runs reach the timer vector in order before EXEC returns,
// so that nothing owed from the run is left for the program's next step.
TEST(DosExec, TheTicksOfTheRunAreDeliveredBeforeItReturns) {
  sim::SimMachine machine;
  Pc& pc = machine.pc();
  std::vector<std::uint64_t> ticks;
  const Handler bios = pc.dos_get_vector(Pc::kTimerVector);
  pc.dos_set_vector(Pc::kTimerVector, [&](Regs& r) {
    ticks.push_back(pc.pit().ticks_delivered());
    bios(r);
  });
  pc.set_tick_planner([] { return Pc::kNoTickNeeded; });  // no tick needs to wake a wait
  machine.programs().programs["C:\\COMMAND.COM"] = {.runs_ms = 10000};
  EXPECT_TRUE(pc.dos_exec("C:\\COMMAND.COM", ""));
  ASSERT_EQ(ticks.size(), 182U);
  for (std::size_t i = 0; i < ticks.size(); ++i) ASSERT_EQ(ticks[i], i + 1);
}

// A byte the caller sends while the program runs raises the UART's interrupt then, as it would
// on a PC whose serial interrupt stays hooked under the program.
TEST(DosExec, TheUartKeepsReceivingWhileTheProgramRuns) {
  sim::SimMachine machine;
  Pc& pc = machine.pc();
  sim::SimLine& line = machine.attach_line(1);
  std::vector<std::pair<std::uint64_t, std::uint8_t>> received;
  pc.dos_set_vector(0x0C, [&](Regs&) {
    while (pc.inp(0x3F8 + Uart16550::kLineStatus) & Uart16550::Lsr::kDataReady) {
      received.emplace_back(machine.clock().now_ms(), pc.inp(0x3F8 + Uart16550::kData));
    }
    pc.outp(Pic8259::kCommandPort, Pic8259::kEndOfInterrupt);
  });
  pc.outp(0x3F8 + Uart16550::kInterruptEnable, Uart16550::Ier::kReceivedData);
  pc.outp(0x3F8 + Uart16550::kModemControl, 0x0B);
  pc.outp(Pic8259::kMaskPort, static_cast<std::uint8_t>(pc.inp(Pic8259::kMaskPort) & ~0x10));
  machine.programs().programs["C:\\COMMAND.COM"] = {
      .runs_ms = 2000, .on_start = [&](std::uint64_t started) {
        machine.clock().at(started + 300, [&] { line.type("x"); });
      }};
  EXPECT_TRUE(pc.dos_exec("C:\\COMMAND.COM", ""));
  ASSERT_EQ(received.size(), 1U);
  EXPECT_EQ(received[0].first, 300U);
  EXPECT_EQ(received[0].second, 'x');
}

}  // namespace
}  // namespace qpool::pc
