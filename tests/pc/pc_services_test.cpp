// The small PC's keyboard, vector table, interrupts, timer and clock, on the simulated machine.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <vector>

#include "sim/sim_machine.hpp"

namespace qpool::pc {
namespace {

// --- the BIOS keyboard ---------------------------------------------------------------------

TEST(BiosKeyboard, KeyValuesAreScanCodeHighAndAsciiLow) {
  // The scan code names the key and the low byte what it types: '1' and '!' share scan code 02h,
  // giving 0231h and 0221h, so a comparison of the high byte alone cannot tell them apart.
  const std::pair<char, std::uint16_t> cases[] = {
      {'a', 0x1E61},  {'Y', 0x1559}, {'1', 0x0231}, {'\r', 0x1C0D},
      {0x1B, 0x011B}, {' ', 0x3920}, {'!', 0x0221}, {'/', 0x352F},
  };
  sim::SimMachine machine;
  for (const auto& [ascii, want] : cases) {
    machine.type(std::string(1, ascii));
    ASSERT_TRUE(machine.pc().bios_key_waiting());
    EXPECT_EQ(machine.pc().bios_read_key(), want) << static_cast<int>(ascii);
  }
}

TEST(BiosKeyboard, ExtendedKeysHaveAsciiZero) {
  sim::SimMachine machine;
  // The low byte is zero here, so code that masks a key with FFh sees 0 and has to look at the
  // scan code, 48h, to know which key it was.
  machine.press(0x4800);  // up arrow
  EXPECT_EQ(machine.pc().bios_read_key(), 0x4800);
}

TEST(BiosKeyboard, KeyWaitingDoesNotTakeTheKey) {
  sim::SimMachine machine;
  machine.type("q");
  EXPECT_TRUE(machine.pc().bios_key_waiting());
  EXPECT_TRUE(machine.pc().bios_key_waiting());
  EXPECT_EQ(machine.pc().bios_read_key() & 0xFF, 'q');
  EXPECT_FALSE(machine.pc().bios_key_waiting());
}

TEST(BiosKeyboard, FifteenKeysFitAndTheSixteenthIsLostWithABeep) {
  sim::SimMachine machine;
  Keyboard& keyboard = machine.pc().keyboard();
  // The values 1 to 15 are plain markers rather than real keys. They go straight into the buffer,
  // past the console, so the refused sixteenth push shows up as a return of false and one beep,
  // and the fifteen already held still come out in order.
  for (std::uint16_t k = 1; k <= 15; ++k) EXPECT_TRUE(keyboard.push(k));
  EXPECT_FALSE(keyboard.push(16));
  EXPECT_EQ(machine.console().beeps, 1);
  for (std::uint16_t k = 1; k <= 15; ++k) EXPECT_EQ(machine.pc().bios_read_key(), k);
  EXPECT_FALSE(machine.pc().bios_key_waiting());
}

// Keys typed faster than the program reads wait on the console until the buffer has room.
TEST(BiosKeyboard, TypedKeysWaitForRoomInTheBuffer) {
  sim::SimMachine machine;
  machine.type("abcdefghijklmnopqrst");
  std::string read;
  // Twenty keys exceed the fifteen the buffer holds, and the loop stops at the first answer of
  // false. The last five are read only if keys held on the console move into the buffer before
  // that answer is given.
  while (machine.pc().bios_key_waiting()) {
    read += static_cast<char>(machine.pc().bios_read_key());
  }
  EXPECT_EQ(read, "abcdefghijklmnopqrst");
  EXPECT_EQ(machine.console().beeps, 0);
}

TEST(BiosKeyboard, ReadKeyWaitsUntilAKeyComes) {
  sim::SimMachine machine;
  // 3000 ms lies between two timer ticks (54 are due by then, the next comes at about 3021 ms), so
  // the exact time below shows that the key itself ends the wait, not the following tick.
  machine.type_at(3000, "k");
  EXPECT_EQ(machine.pc().bios_read_key() & 0xFF, 'k');
  EXPECT_EQ(machine.clock().now_ms(), 3000U);
}

// Waiting for a key that never comes sleeps: the simulated clock runs to its limit.
TEST(BiosKeyboard, WaitingForAKeyThatNeverComesSleepsUntilTheIdleLimit) {
  sim::SimMachine machine;
  // The exception at this limit is what gets the test out of a read that has no key to return. The
  // clock has already passed the limit when it is thrown, hence the strict comparison below.
  machine.clock().set_idle_limit_ms(60000);
  EXPECT_THROW(machine.pc().bios_read_key(), sim::SimIdleLimit);
  EXPECT_GT(machine.clock().now_ms(), 60000U);
}

// A test that sets no limit of its own and waits for a key it never sends fails a little past
// the keyboard timeout's six idle minutes, in well under a second, and says why.
TEST(BiosKeyboard, AWaitForAKeyNobodySendsFailsSoonPastTheKeyboardTimeout) {
  sim::SimMachine machine;
  machine.type_at(1000, "a");
  EXPECT_EQ(machine.pc().bios_read_key() & 0xFF, 'a');
  testing::internal::CaptureStderr();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(machine.pc().bios_read_key(), sim::SimIdleLimit);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_GT(machine.clock().now_ms(), 6 * 61'600U);
  EXPECT_LE(machine.clock().now_ms(), 10 * 60'000U);
  EXPECT_NE(said.find("past its idle limit"), std::string::npos) << said;
}

// --- the vector table ----------------------------------------------------------------------

TEST(VectorTable, AHookInFrontOfTheVideoServiceInterceptsAndChains) {
  sim::SimMachine machine;
  Pc& pc = machine.pc();
  // The old handler has to be fetched before the hook is set; fetched afterwards it would be the
  // hook itself, and chaining would recurse without end.
  const Handler builtin = pc.dos_get_vector(Pc::kVideoVector);
  int intercepted = 0;
  pc.dos_set_vector(Pc::kVideoVector, [&](Regs& r) {
    if (r.ah() == 0x09) {
      ++intercepted;
      // Replacing AX changes the function and character but leaves the other registers alone,
      // which is why the cell below still gets the caller's attribute 1Fh.
      r.ax = Regs::pair(0x09, 'Y');  // the hook changes the request, then passes it on
    }
    builtin(r);
  });
  pc.bios_set_cursor(1, 1);
  pc.bios_write_char_attr('X', 0x1F);
  EXPECT_EQ(intercepted, 1);
  // The BIOS cursor counts rows and columns from 0 and cell() counts from 1, so cursor (1, 1) is
  // cell (2, 2).
  EXPECT_EQ(machine.cell(2, 2), (Cell{'Y', 0x1F}));
  EXPECT_EQ(pc.bios_read_cursor(), std::make_pair(1, 1));  // chained for the cursor calls

  pc.dos_set_vector(Pc::kVideoVector, builtin);
  // Writing a character with 09h does not move the cursor, so this X lands on the cell that held
  // the Y.
  pc.bios_write_char_attr('X', 0x1F);
  EXPECT_EQ(intercepted, 1);
  EXPECT_EQ(machine.cell(2, 2), (Cell{'X', 0x1F}));
}

TEST(VectorTable, AHookThatDoesNotChainTakesTheRequest) {
  sim::SimMachine machine;
  Pc& pc = machine.pc();
  const Handler builtin = pc.dos_get_vector(Pc::kDosVector);
  std::string taken;
  pc.dos_set_vector(Pc::kDosVector, [&](Regs& r) {
    // Returning without calling the old handler swallows the request: the A is kept in the string
    // and reaches neither the screen nor the DOS output, so BC starts in the first column.
    if (r.ah() == 0x02) {
      taken += static_cast<char>(r.dl());
      return;
    }
    builtin(r);
  });
  pc.dos_display_char('A');
  pc.dos_write_text(1, "BC");  // 40h is passed on to DOS, which writes without 02h
  EXPECT_EQ(taken, "A");
  EXPECT_EQ(machine.row_text(1).substr(0, 3), "BC ");
  EXPECT_EQ(machine.console().dos_text, "BC");
}

TEST(VectorTable, AnEmptyVectorIsAnIret) {
  VectorTable table;
  EXPECT_FALSE(table.get(0x60));
  Regs regs;
  regs.ax = 0x1234;
  // Calling a vector that was never set has to return normally with the registers as they were: AX
  // goes in as 1234h and comes out as 1234h.
  table.call(0x60, regs);
  EXPECT_EQ(regs.ax, 0x1234);
}

TEST(VectorTable, AHandlerMayReplaceItselfWhileItRuns) {
  VectorTable table;
  int first = 0, second = 0;
  table.set(0x61, [&](Regs&) {
    // This assignment replaces the table entry whose closure is still running. If call() ran the
    // stored handler in place, the closure would be destroyed here and the later use of its
    // captures would be invalid.
    table.set(0x61, [&](Regs&) { ++second; });
    table.get(0x61);
    ++first;  // the old handler, and what it holds, live until it returns
  });
  Regs regs;
  table.call(0x61, regs);
  table.call(0x61, regs);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
}

// A wire that holds output back, as the host's wires do to send it in blocks.
class HoldingWire : public NullWire {
 public:
  void flush() override { ++flushes; }
  int flushes = 0;
};

TEST(BiosKeyboard, AskingForAKeyHasTheLinesPassOnWhatTheyHold) {
  sim::SimMachine machine;
  HoldingWire uart_line;
  HoldingWire fossil_line;
  // A line is known by its kind and number together: the UART by its base port, the FOSSIL line by
  // 0. One question about the keyboard flushes both.
  machine.pc().connect_line(Pc::LineKind::kUart, 0x3F8, &uart_line);
  machine.pc().connect_line(Pc::LineKind::kFossil, 0, &fossil_line);
  machine.pc().inp(0x3F8);  // a port access alone holds on
  EXPECT_EQ(uart_line.flushes, 0);
  machine.pc().bios_key_waiting();
  EXPECT_EQ(uart_line.flushes, 1);
  EXPECT_EQ(fossil_line.flushes, 1);
  // The wires are declared after the machine and so are destroyed before it. Disconnecting them
  // first leaves the machine no pointer to a dead wire.
  machine.pc().connect_line(Pc::LineKind::kUart, 0x3F8, nullptr);
  machine.pc().connect_line(Pc::LineKind::kFossil, 0, nullptr);
}

// A key the sysop typed reaches the buffer at the step that begins the machine's wait: the wait
// for a key returns with it rather than sleeping to the next tick that counts.
TEST(Waits, AKeyThatComesAsTheWaitBeginsEndsIt) {
  sim::SimMachine machine;
  Pc& pc = machine.pc();
  pc.delay_ms(10);  // the machine's next service is not a step of time
  const std::uint64_t before = machine.clock().now_ms();
  machine.press(0x1F73);  // 's'
  // The clock stands at 10 ms and the first tick is due at about 55 ms. A wait that checked for
  // keys only before this step would sleep on to that tick, and the time would no longer equal the
  // one saved.
  pc.give_up_time_slice();
  EXPECT_TRUE(pc.keyboard().waiting());
  EXPECT_EQ(machine.clock().now_ms(), before);
}

TEST(PortBus, ADeviceMappedAgainAtItsFirstPortReplacesTheOldOneOnAllItsPorts) {
  // A device that reads back one value and has no registers to write.
  struct Reads : PortDevice {
    explicit Reads(std::uint8_t v) : value(v) {}
    std::uint8_t read_port(std::uint16_t) override { return value; }
    void write_port(std::uint16_t, std::uint8_t) override {}
    std::uint8_t value;
  };
  sim::SimMachine machine;
  Pc& pc = machine.pc();
  Reads first(0x11);
  Reads second(0x22);
  // The range includes both ends, so 307h, its last port, answers with 11h.
  pc.map_ports(0x300, 0x307, first);
  EXPECT_EQ(pc.inp(0x307), 0x11);
  // The shared first port, 300h, makes this a replacement and not an overlay: 302h stops answering
  // 11h although the new range does not cover it.
  pc.map_ports(0x300, 0x301, second);
  EXPECT_EQ(pc.inp(0x300), 0x22);
  EXPECT_EQ(pc.inp(0x301), 0x22);
  EXPECT_EQ(pc.inp(0x302), 0xFF);  // nothing decodes what the old range had beyond the new one
  EXPECT_EQ(pc.inp(0x2FF), 0xFF);
  pc.outp(0x300, 0x55);  // a device without a write ignores it
}

TEST(VectorTable, TheBuiltInDosWriteRefusesHandlesOtherThanTheConsole) {
  sim::SimMachine machine;
  const std::uint8_t bytes[] = {'x'};
  // The result is the number of bytes written. Handles 1 and 2 both reach the console, and handle
  // 5 gives 0 and adds nothing, so the text is two x's.
  EXPECT_EQ(machine.pc().dos_write_handle(1, bytes), 1);
  EXPECT_EQ(machine.pc().dos_write_handle(2, bytes), 1);
  EXPECT_EQ(machine.pc().dos_write_handle(5, bytes), 0);
  EXPECT_EQ(machine.console().dos_text, "xx");
}

// --- interrupts and the timer --------------------------------------------------------------

class TimerTicks : public ::testing::Test {
 protected:
  TimerTicks() {
    const Handler bios = pc().dos_get_vector(Pc::kTimerVector);
    // The old handler is captured by value because the local copy is gone once the constructor
    // returns. It must be called on each tick: without its end of interrupt, IRQ 0 would stay in
    // service and hold back later ticks.
    pc().dos_set_vector(Pc::kTimerVector, [this, bios](Regs& r) {
      ++ticks;
      // The flag is accumulated with OR, so one tick that ran with interrupts on stays visible at
      // the end of the test.
      ran_with_interrupts_on |= pc().interrupts_enabled();  // the processor clears IF
      bios(r);                                              // the BIOS acknowledges the interrupt
    });
  }
  Pc& pc() { return machine.pc(); }

  sim::SimMachine machine;
  int ticks = 0;
  bool ran_with_interrupts_on = false;
};

TEST_F(TimerTicks, EighteenPointTwoTicksASecond) {
  // At about 18.2065 ticks a second, 1000 ms gives 18 and 10000 ms gives 182. Counting each delay
  // apart would give 18 + 163 = 181, so the fraction has to carry over from one delay to the next.
  pc().delay_ms(1000);
  EXPECT_EQ(ticks, 18);
  pc().delay_ms(9000);
  EXPECT_EQ(ticks, 182);
  EXPECT_FALSE(ran_with_interrupts_on);
}

TEST_F(TimerTicks, ATickDueWhileDisabledComesWhenEnabledAgain) {
  pc().delay_ms(100);
  const int before = ticks;
  pc().disable_interrupts();
  // One tick came in the first 100 ms and ten are due by 600 ms, so nine fall due in here.
  // Enabling interrupts delivers one of them at once, not nine.
  pc().delay_ms(500);
  pc().inp(0x21);
  EXPECT_EQ(ticks, before);
  pc().enable_interrupts();
  EXPECT_EQ(ticks, before + 1);  // one request is pending, as the 8259 holds one per line
  pc().delay_ms(100);
  EXPECT_GT(ticks, before + 1);
}

TEST_F(TimerTicks, EveryTickOwedAfterALongWaitIsDeliveredInOrder) {
  // No tick matters to the planner: the wait sleeps its longest, an hour of ticks.
  std::vector<std::uint64_t> seen;
  const Handler counting = pc().dos_get_vector(Pc::kTimerVector);
  pc().dos_set_vector(Pc::kTimerVector, [&, counting](Regs& r) {
    seen.push_back(pc().pit().ticks_delivered());
    counting(r);
  });
  pc().set_tick_planner([] { return Pc::kNoTickNeeded; });
  machine.clock().set_idle_limit_ms(2 * 3600'000);
  pc().give_up_time_slice();
  EXPECT_EQ(machine.clock().now_ms(), Pit8254::tick_time_ms(65536));
  ASSERT_EQ(seen.size(), 65536U);
  for (std::size_t i = 0; i < seen.size(); ++i) ASSERT_EQ(seen[i], i + 1);
  EXPECT_EQ(machine.clock().waits(), 1U);
}

TEST_F(TimerTicks, AWaitEndsAtThePlannersTickOrAtInput) {
  struct Case {
    const char* name;
    bool skipping;
    // Zero means that no key is typed.
    std::uint64_t key_at_ms;
    std::uint64_t wakes_at_ms;
  };
  const Case cases[] = {
      {"the planner's tick", true, 0, Pit8254::tick_time_ms(100)},
      {"a key before it", true, 3000, 3000},
      {"skipping off: the next tick", false, 0, Pit8254::tick_time_ms(1)},
  };
  for (const Case& c : cases) {
    // Each case needs a clock that starts at 0, so it builds its own machine and leaves the
    // fixture's unused.
    sim::SimMachine fresh;
    int delivered = 0;
    const Handler bios = fresh.pc().dos_get_vector(Pc::kTimerVector);
    fresh.pc().dos_set_vector(Pc::kTimerVector, [&, bios](Regs& r) {
      ++delivered;
      bios(r);
    });
    fresh.pc().set_idle_tick_skipping(c.skipping);
    // Tick 100 falls at about 5.5 s, later than the key at 3 s. With skipping off this answer has
    // no effect and the wait ends at tick 1.
    fresh.pc().set_tick_planner([] { return 100; });
    if (c.key_at_ms) fresh.type_at(c.key_at_ms, "k");
    fresh.pc().give_up_time_slice();
    EXPECT_EQ(fresh.clock().now_ms(), c.wakes_at_ms) << c.name;
    // However the wait ends, the ticks due by then have all been delivered when it returns: 100,
    // 54 and 1 in the three cases.
    EXPECT_EQ(static_cast<std::uint64_t>(delivered), Pit8254::ticks_due_at(c.wakes_at_ms))
        << c.name;
  }
}

TEST_F(TimerTicks, TheTicksOwedFromAWaitComeBeforeTheKeyThatEndedIt) {
  // Starting empty tells a hook that never ran apart from one that saw no key. Each tick
  // overwrites the value, so the last of the 54 decides.
  std::optional<bool> key_seen_at_last_tick;
  const Handler bios = pc().dos_get_vector(Pc::kTimerVector);
  pc().dos_set_vector(Pc::kTimerVector, [&, bios](Regs& r) {
    key_seen_at_last_tick = pc().keyboard().waiting();
    bios(r);
  });
  pc().set_tick_planner([] { return Pc::kNoTickNeeded; });
  machine.type_at(3000, "k");
  pc().give_up_time_slice();
  EXPECT_EQ(ticks, static_cast<int>(Pit8254::ticks_due_at(3000)));
  ASSERT_TRUE(key_seen_at_last_tick.has_value());
  EXPECT_FALSE(*key_seen_at_last_tick);
  EXPECT_TRUE(pc().bios_key_waiting());
}

TEST_F(TimerTicks, ADelayWithAPlannerStillEndsOnTime) {
  // A planner that needs no tick lets a wait sleep for up to an hour, but a delay keeps its own
  // deadline: it ends at 2000 ms with the 36 ticks due by then delivered.
  pc().set_tick_planner([] { return Pc::kNoTickNeeded; });
  pc().delay_ms(2000);
  EXPECT_EQ(machine.clock().now_ms(), 2000U);
  EXPECT_EQ(ticks, static_cast<int>(Pit8254::ticks_due_at(2000)));
}

TEST(Interrupts, AMaskedLineWaitsUntilItIsUnmasked) {
  sim::SimMachine machine;
  Pc& pc = machine.pc();
  int served = 0;
  // IRQ 4 arrives at vector 08h + 4 = 0Ch.
  pc.dos_set_vector(0x0C, [&](Regs&) {
    ++served;
    pc.outp(Pic8259::kCommandPort, Pic8259::kEndOfInterrupt);
  });
  ASSERT_TRUE(pc.inp(Pic8259::kMaskPort) & 0x10);  // IRQ 4 masked as the BIOS leaves it
  // The request is remembered while the line is masked, and the write that clears bit 4 of the
  // mask delivers it before returning.
  pc.raise_irq(4);
  EXPECT_EQ(served, 0);
  pc.outp(Pic8259::kMaskPort, static_cast<std::uint8_t>(pc.inp(Pic8259::kMaskPort) & ~0x10));
  EXPECT_EQ(served, 1);
  pc.raise_irq(4);
  EXPECT_EQ(served, 2);
  EXPECT_EQ(pc.pic().in_service(), 0);
}

TEST(Interrupts, ALineInServiceHoldsBackTheSameLineUntilEndOfInterrupt) {
  sim::SimMachine machine;
  Pc& pc = machine.pc();
  int served = 0;
  pc.dos_set_vector(0x0C, [&](Regs&) { ++served; });  // forgets the end of interrupt
  // A8h has bit 4 clear, which opens IRQ 4.
  pc.outp(Pic8259::kMaskPort, 0xA8);
  pc.raise_irq(4);
  // The first request was served at once and its line is still in service, so this one stays
  // pending. The end of interrupt written below releases it during that same port write.
  pc.raise_irq(4);
  EXPECT_EQ(served, 1);
  pc.outp(Pic8259::kCommandPort, Pic8259::kEndOfInterrupt);
  EXPECT_EQ(served, 2);
}

TEST(Interrupts, DisabledInterruptsHoldBackADeviceRequest) {
  sim::SimMachine machine;
  Pc& pc = machine.pc();
  int served = 0;
  pc.dos_set_vector(0x0C, [&](Regs&) {
    ++served;
    pc.outp(Pic8259::kCommandPort, Pic8259::kEndOfInterrupt);
  });
  pc.outp(Pic8259::kMaskPort, 0xA8);
  pc.disable_interrupts();
  pc.raise_irq(4);
  // With the line unmasked, the interrupt flag is the one thing holding the request, which has to
  // survive the passing time until interrupts are enabled.
  pc.delay_ms(10);
  EXPECT_EQ(served, 0);
  pc.enable_interrupts();
  EXPECT_EQ(served, 1);
}

// A console that records what the speaker does.
class ToneConsole : public SysopConsole {
 public:
  void tone(bool on, unsigned hz) override { tones.emplace_back(on, hz); }
  std::vector<std::pair<bool, unsigned>> tones;
};

TEST(Speaker, SoundsWhileBothGateBitsAreSet) {
  sim::SimClock clock;
  // The console is declared before the Pc that uses it, so it outlives the Pc.
  ToneConsole console;
  Pc pc(clock, console);
  // B6h selects channel 2, a low byte then a high byte, and the square wave. The two writes that
  // follow therefore make one divisor of 0190h, which is 400.
  pc.outp(Pit8254::kModePort, 0xB6);
  pc.outp(Pit8254::kChannel2Port, 0x90);  // 0190h, low byte first
  pc.outp(Pit8254::kChannel2Port, 0x01);
  // Bit 0 alone opens the timer's gate but not the speaker's, so nothing sounds until bit 1 is set
  // as well.
  pc.outp(Pit8254::kSpeakerPort, static_cast<std::uint8_t>(pc.inp(Pit8254::kSpeakerPort) | 1));
  EXPECT_TRUE(console.tones.empty());
  pc.outp(Pit8254::kSpeakerPort, static_cast<std::uint8_t>(pc.inp(Pit8254::kSpeakerPort) | 3));
  pc.outp(Pit8254::kSpeakerPort, static_cast<std::uint8_t>(pc.inp(Pit8254::kSpeakerPort) & ~3));
  // 1193182 / 400 is 2982.95 and is cut to 2982 Hz. Switching off reports the same frequency.
  EXPECT_EQ(console.tones, (std::vector<std::pair<bool, unsigned>>{{true, 2982}, {false, 2982}}));
}

// --- delays, pauses, the time slice and the clock ------------------------------------------

TEST(SimTime, PausesAndDelaysMoveTheClockByExactlyTheirLength) {
  sim::SimMachine machine;
  machine.pc().pause_seconds(8);
  EXPECT_EQ(machine.clock().now_ms(), 8000U);
  // 55 ms is added as it stands, not rounded to whole ticks.
  machine.pc().delay_ms(55);
  EXPECT_EQ(machine.clock().now_ms(), 8055U);
  machine.pc().pause_seconds(0);
  EXPECT_EQ(machine.clock().now_ms(), 8055U);
}

TEST(SimTime, KeysTypedDuringAPauseStayInTheBuffer) {
  sim::SimMachine machine;
  machine.type_at(3000, "yn");
  // Keys arriving at 3 s do not cut the pause short, unlike a given-up time slice, which returns
  // at a key.
  machine.pc().pause_seconds(5);
  EXPECT_EQ(machine.clock().now_ms(), 5000U);
  EXPECT_EQ(machine.pc().bios_read_key() & 0xFF, 'y');
  EXPECT_EQ(machine.pc().bios_read_key() & 0xFF, 'n');
}

TEST(SimTime, GivingUpTheTimeSliceReturnsAtTheNextTick) {
  sim::SimMachine machine;
  machine.pc().give_up_time_slice();
  EXPECT_EQ(machine.clock().now_ms(), Pit8254::tick_time_ms(1));
  // This call starts exactly on tick 1 and must not count that tick again, so it goes on to tick
  // 2.
  machine.pc().give_up_time_slice();
  EXPECT_EQ(machine.clock().now_ms(), Pit8254::tick_time_ms(2));
}

TEST(SimTime, GivingUpTheTimeSliceReturnsAtAKey) {
  sim::SimMachine machine;
  // 20 ms comes before the first tick at about 55 ms, so only the key can end the wait there.
  machine.type_at(20, "a");
  machine.pc().give_up_time_slice();
  EXPECT_EQ(machine.clock().now_ms(), 20U);
  EXPECT_TRUE(machine.pc().bios_key_waiting());
  machine.pc().give_up_time_slice();  // a key already waiting: no wait at all
  EXPECT_EQ(machine.clock().now_ms(), 20U);
}

struct WallCase {
  WallTime start;
  unsigned pause_s;
  WallTime want;
};

TEST(SimTime, TimeOfDayAndDateFollowTheClock) {
  const WallCase cases[] = {
      {{2026, 12, 22, 12, 0, 0, 0}, 0, {2026, 12, 22, 12, 0, 0, 0}},
      {{2026, 12, 22, 12, 0, 0, 0}, 90, {2026, 12, 22, 12, 1, 30, 0}},
      {{2026, 12, 31, 23, 59, 59, 0}, 2, {2027, 1, 1, 0, 0, 1, 0}},
      {{2028, 2, 28, 23, 0, 0, 0}, 3600, {2028, 2, 29, 0, 0, 0, 0}},
  };
  for (const WallCase& c : cases) {
    sim::SimMachine machine;
    machine.clock().set_start(c.start);
    machine.clock().set_idle_limit_ms(2 * 3600'000);  // an hour's pause among them
    machine.pc().pause_seconds(c.pause_s);
    const WallTime t = machine.pc().time_of_day();
    EXPECT_EQ(std::vector<int>({t.year, t.month, t.day, t.hour, t.minute, t.second}),
              std::vector<int>({c.want.year, c.want.month, c.want.day, c.want.hour, c.want.minute,
                                c.want.second}));
  }
}

TEST(SimTime, HundredthsOfASecond) {
  sim::SimMachine machine;
  // 1234 ms is 1 second and 234 ms, and the rest is cut, not rounded, to 23 hundredths.
  machine.pc().delay_ms(1234);
  EXPECT_EQ(machine.pc().time_of_day().second, 1);
  EXPECT_EQ(machine.pc().time_of_day().hundredths, 23);
}

}  // namespace
}  // namespace qpool::pc
