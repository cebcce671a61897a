// The caller's minutes on the simulated clock: the call ends at the first key poll past them, a
// coming BBS event cuts them when the door opens, the older PCBOARD.SYS charges the time spent on
// the BBS before the door, and a newer PCBOARD.SYS is kept told the minutes left.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "door/call/door.hpp"
#include "door/sysop/sysop_keys.hpp"
#include "sim/sim_fossil.hpp"
#include "support/drop_file_text.hpp"
#include "support/pcboard_bytes.hpp"
#include "support/sim_door.hpp"
#include "support/temp_dir.hpp"

namespace qpool::door {
namespace {

using test::PcboardSys;

constexpr std::uint64_t kMinuteMs = 60'000;
constexpr std::uint64_t kTickMs = 55;

pc::WallTime at(int hour, int minute, int second) {
  return {2026, 12, 22, hour, minute, second, 0};
}

// The minutes-left field of a newer-layout PCBOARD.SYS, low byte first.
int minutes_field(const std::uint8_t* bytes) {
  return static_cast<std::int16_t>(bytes[109] | bytes[110] << 8);
}

std::string door_sys_with(int minutes) {
  return test::DoorSys::remote("COM1:").set(19, std::to_string(minutes)).text();
}

// A newer-layout PCBOARD.SYS of a local call with `minutes` left and the BBS's event at `event`;
// the event active unless `active` is false, and sliding when `slides` is true.
PcboardSys pcboard_with(int minutes, std::string_view event, bool active = true,
                        bool slides = false) {
  return PcboardSys::newer()
      .text(18, "Local", 5)
      .put(109, {static_cast<std::uint8_t>(minutes), 0})
      .put(112, event)
      .put(117, active ? "-1" : " 0")
      .put(119, slides ? "-1" : " 0");
}

// One call on a machine of its own, its clock at `start` when the door opens. The sysop's keys
// are attached as the program attaches them, so that their hooks sit beside the time check.
struct Call {
  explicit Call(pc::WallTime start) {
    sim.machine.clock().set_start(start);
    sim.machine.clock().set_idle_limit_ms(24 * 60 * kMinuteMs);
    sysop.attach();
  }

  // A remote caller over FOSSIL port 0 whose DOOR.SYS gives `minutes` left.
  void open_door_sys(int minutes) {
    fossil = std::make_unique<sim::SimFossil>(sim.machine.pc(), 0);
    open("door.sys", door_sys_with(minutes), "PORT:F:1");
  }
  void open_pcboard(const PcboardSys& file) { open("PCBOARD.SYS", file.file(), std::nullopt); }

  void open(const std::string& name, const std::string& bytes,
            std::optional<std::string_view> option) {
    dir.write(name, bytes);
    std::string path = (dir.path / name).string();
    ASSERT_EQ(door.door_open(path, option), DOOR_OK);
    // No inactivity limit is reached in these tests: only the minutes end a call.
    door.door_set_keyboard_timeout(255, 255);
  }

  // The door waits for a key, as at a prompt, until the call ends: the machine time at which the
  // poll that ended it began (the time check is its first step).
  std::uint64_t wait_for_the_end() {
    for (;;) {
      const std::uint64_t poll_ms = sim.machine.clock().now_ms();
      door.door_inkey();
      if (door.call_ended()) return poll_ms;
    }
  }
  // The door waits for a key until the machine time `ms`.
  void wait_until(std::uint64_t ms) {
    sim.machine.clock().at(ms, [] {});
    while (sim.machine.clock().now_ms() < ms && !door.call_ended()) door.door_inkey();
  }

  test::TempDir dir;
  test::SimDoor sim;
  Door& door = sim.door;
  SysopKeys sysop{door};
  std::unique_ptr<sim::SimFossil> fossil;
};

// --- The end of the minutes ---

TEST(TimeLimit, TheCallEndsAtTheFirstPollOfTheMinutePastTheTimeLeft) {
  struct Case {
    pc::WallTime start;
    int minutes;
    std::uint64_t ends_at_ms;  // machine time of the minute that ends the call
  };
  const Case cases[] = {
      {at(23, 55, 0), 10, 11 * kMinuteMs},          // across midnight: 00:06:00
      {at(10, 0, 59), 10, 10 * kMinuteMs + 1'000},  // seconds ignored: 10:11:00
      {at(12, 0, 30), 0, 30'000},                   // nothing left at open: 12:01:00
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start.hour << ":" << c.start.minute << ":"
                                    << c.start.second << " with " << c.minutes);
    Call call(c.start);
    call.open_door_sys(c.minutes);
    const std::uint64_t ended = call.wait_for_the_end();
    // An idle door sleeps until the minute turns, and is woken by the first tick after it.
    EXPECT_GE(ended, c.ends_at_ms);
    EXPECT_LT(ended, c.ends_at_ms + 2 * kTickMs);
    EXPECT_EQ(call.door.state().exit_reason, EXIT_TIME_EXPIRED);
    EXPECT_EQ(call.door.current_minutes_left(), -1);
  }
}

TEST(TimeLimit, AnIdleLocalCallIsWokenWhenTheMinuteTurns) {
  // No carrier to sample: only the minute's turn can wake the door in time.
  Call call(at(12, 0, 30));
  call.open("door.sys", test::DoorSys::local("John Caller").set(19, "0").text(), std::nullopt);
  ASSERT_EQ(call.door.state().local_mode, 1);
  const std::uint64_t ended = call.wait_for_the_end();
  EXPECT_GE(ended, 30'000u);
  EXPECT_LT(ended, 30'000 + 2 * kTickMs);
  EXPECT_EQ(call.door.state().exit_reason, EXIT_TIME_EXPIRED);
}

TEST(TimeLimit, AcrossMidnightTheLastMinuteIsStillTheCallersAndTheNextEndsIt) {
  Call call(at(23, 55, 0));
  call.open_door_sys(10);
  call.wait_until(10 * kMinuteMs + 59'000);  // 00:05:59
  EXPECT_FALSE(call.door.call_ended());
  EXPECT_EQ(call.door.current_minutes_left(), 0);
  EXPECT_EQ(call.door.call.clock_text, "00:05:59");
  EXPECT_LT(call.wait_for_the_end(), 11 * kMinuteMs + 2 * kTickMs);
  EXPECT_EQ(call.door.call.clock_text, "00:06:00");
}

TEST(TimeLimit, TheCallerIsToldTheTimeExpiredWhenTheDoorCloses) {
  Call call(at(12, 0, 0));
  call.open_door_sys(0);
  call.wait_for_the_end();
  call.fossil->take_sent();
  call.door.door_close();
  EXPECT_NE(call.fossil->sent.find("\r\n\x07 Returning to system, time Expired!"),
            std::string::npos);
}

TEST(TimeLimit, OnlyTheKeyPollEndsTheCall) {
  // Output and pauses count their time but never test it.
  Call call(at(12, 0, 0));
  call.open_door_sys(0);
  call.door.pause_seconds(5 * 60);
  call.door.door_puts("still here");
  EXPECT_FALSE(call.door.call_ended());
  call.door.door_inkey();
  EXPECT_TRUE(call.door.call_ended());
  EXPECT_EQ(call.door.state().exit_reason, EXIT_TIME_EXPIRED);
}

// --- A coming BBS event, when the door opens ---

TEST(TimeLimit, AComingEventCutsTheMinutesUnlessItSlidesOrLeavesThemWhole) {
  struct Case {
    const char* what;
    pc::WallTime start;
    PcboardSys file;
    int minutes_left;
    bool warned;
  };
  const Case cases[] = {
      {"an event in 20 minutes", at(2, 40, 0), pcboard_with(60, "03:00"), 20, true},
      {"the event slides", at(2, 40, 0), pcboard_with(60, "03:00", true, true), 60, false},
      {"the event not active", at(2, 40, 0), pcboard_with(60, "03:00", false), 60, false},
      {"fewer minutes than to the event", at(2, 40, 0), pcboard_with(15, "03:00"), 15, false},
      {"as many minutes as to the event", at(2, 40, 0), pcboard_with(20, "03:00"), 20, false},
      {"the event at the start minute", at(2, 40, 30), pcboard_with(60, "02:40"), 0, true},
      {"an earlier time is tomorrow's", at(2, 40, 0), pcboard_with(60, "02:00"), 60, false},
      {"tomorrow's event, across midnight", at(23, 50, 0), pcboard_with(60, "00:30"), 40, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Call call(c.start);
    call.open_pcboard(c.file);
    EXPECT_EQ(call.door.caller.minutes_left, c.minutes_left);
    bool shown = false;
    for (int row = 1; row <= 25; ++row) {
      const std::string text = call.sim.machine.row_text(row);
      shown |= text.find("Warning, Time adjusted due to upcoming event!") != std::string::npos;
    }
    EXPECT_EQ(shown, c.warned);
  }
}

TEST(TimeLimit, TheWarningOfTheEventIsBrightRedOnALineOfItsOwn) {
  Call call(at(2, 40, 0));
  call.fossil = std::make_unique<sim::SimFossil>(call.sim.machine.pc(), 0);
  call.open("PCBOARD.SYS", pcboard_with(60, "03:00").text(18, "14400", 5).file(), "PORT:F:1");
  // The door's own newline after the open ends the warning's line.
  EXPECT_EQ(call.fossil->sent, "\r\n\x1b[1;31mWarning, Time adjusted due to upcoming event!\r\n");
}

TEST(TimeLimit, OtherDropFilesHaveNoEventCut) {
  // DOOR.SYS and DOOR32.SYS name no event; the minutes stand as the file gives them, even with an
  // event standing in the caller's record.
  const std::pair<std::string, std::string> files[] = {
      {"door.sys", door_sys_with(600)},
      {"node1/DOOR32.SYS", test::Door32Sys::synchronet().set(9, "600").text()}};
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    Call call(at(23, 59, 0));
    call.door.caller.event_time = "00:10";
    call.door.caller.event_active = 1;
    call.fossil = std::make_unique<sim::SimFossil>(call.sim.machine.pc(), 0);
    call.open(name, bytes, "PORT:F:1");
    EXPECT_EQ(call.door.caller.minutes_left, 600);
  }
}

// --- The older PCBOARD.SYS: the time spent before the door ---

TEST(TimeLimit, TheOlderPcboardSysChargesTheMinutesSinceTheLogon) {
  struct Case {
    pc::WallTime start;
    const char* logon;
    int minutes_left;  // of the 120 allowed
  };
  const Case cases[] = {
      {at(10, 0, 0), "09:30", 90},
      {at(9, 30, 59), "09:30", 120},
      {at(0, 10, 0), "23:50", 100},  // the logon was before midnight
      {at(12, 0, 0), "09:30", -30},  // more than allowed: the first poll ends the call
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logon);
    Call call(c.start);
    call.open_pcboard(PcboardSys::older().text(10, "Local", 4).put(84, c.logon));
    EXPECT_EQ(call.door.caller.time_allowed, 120);
    EXPECT_EQ(call.door.caller.minutes_left, c.minutes_left);
    call.door.door_inkey();
    EXPECT_EQ(call.door.call_ended(), c.minutes_left < 0);
  }
}

// --- The newer PCBOARD.SYS is told the minutes left ---

TEST(TimeLimit, EveryPollLeavesTheMinutesLeftInTheNewerPcboardSys) {
  Call call(at(12, 0, 0));
  call.open_pcboard(pcboard_with(2, "23:00"));
  const std::uint8_t* image = call.door.call.pcboard_image.bytes.data();
  call.door.door_inkey();
  EXPECT_EQ(minutes_field(image), 2);
  call.wait_until(kMinuteMs + 1'000);
  EXPECT_EQ(minutes_field(image), 1);
  call.wait_until(2 * kMinuteMs + 1'000);
  EXPECT_EQ(minutes_field(image), 0);
  call.wait_for_the_end();
  EXPECT_EQ(minutes_field(image), -1);  // stored by the poll that ends the call
  call.door.door_close();
  const std::string on_disk = call.dir.read("PCBOARD.SYS");
  EXPECT_EQ(minutes_field(reinterpret_cast<const std::uint8_t*>(on_disk.data())), -1);
}

TEST(TimeLimit, TheOlderPcboardSysHasNoMinutesLeftToKeep) {
  Call call(at(10, 0, 0));
  call.open_pcboard(PcboardSys::older().text(10, "Local", 4));
  const std::vector<std::uint8_t> before = call.door.call.pcboard_image.bytes;
  call.wait_until(5 * kMinuteMs);
  EXPECT_EQ(call.door.call.pcboard_image.bytes, before);
}

// --- Each hook of the key poll on its own ---

TEST(TimeLimit, TheSysopsKeysAttachedAfterTheOpenLeaveTheTimeCheckInPlace) {
  Call call(at(12, 0, 0));
  call.open_door_sys(0);
  SysopKeys again(call.door);
  again.attach();
  call.wait_for_the_end();
  EXPECT_EQ(call.door.state().exit_reason, EXIT_TIME_EXPIRED);
}

TEST(TimeLimit, AfterTheCloseThePollNoLongerChecksTheTime) {
  Call call(at(12, 0, 0));
  call.open_door_sys(0);
  call.door.door_close();
  call.door.state().call_ended = 0;
  call.sim.machine.clock().at(5 * kMinuteMs, [] {});
  call.door.pause_seconds(5 * 60);
  call.door.door_inkey();
  EXPECT_FALSE(call.door.call_ended());
}

}  // namespace
}  // namespace qpool::door
