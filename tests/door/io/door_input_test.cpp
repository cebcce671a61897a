#include "door/io/door_input.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/sim_door.hpp"

namespace qpool::door {
namespace {

constexpr std::uint16_t kF1 = 0x3B00;
constexpr std::uint16_t kUpArrow = 0x4800;

class DoorInputTest : public ::testing::Test {
 protected:
  // A remote caller whose sysop dispatch takes F1 and records every key offered to it.
  DoorInputTest() : fossil(sim.open_remote()) {
    door.set_time_check([this] { ++polls; });
    door.set_status_refresh([this] { door.state().status_refresh_due = 0; });
    door.set_sysop_key([this](std::uint16_t key) {
      offered.push_back(key);
      return key == kF1;
    });
  }

  std::vector<std::uint16_t> poll(int times) {
    std::vector<std::uint16_t> keys;
    for (int i = 0; i < times; ++i) keys.push_back(door.door_inkey());
    return keys;
  }

  test::SimDoor sim;
  Door& door = sim.door;
  sim::SimFossil& fossil;
  std::vector<std::uint16_t> offered;
  int polls = 0;
};

TEST_F(DoorInputTest, TheLocalKeyWinsAndTheRemoteByteWaitsForTheNextPoll) {
  sim.machine.type("a");
  fossil.type("b");
  EXPECT_EQ(door.door_inkey(), 'a');
  EXPECT_EQ(door.last_key_source, 1);
  EXPECT_EQ(door.door_inkey(), 'b');
  EXPECT_EQ(door.last_key_source, 2);
  EXPECT_EQ(door.door_inkey(), 0);
  EXPECT_EQ(door.last_key_source, 0);
}

TEST_F(DoorInputTest, AKeyTheSysopTakesGivesTheRemoteByteOrNothing) {
  sim.machine.press(kF1);
  fossil.type("x");
  EXPECT_EQ(door.door_inkey(), 'x');
  sim.machine.press(kF1);
  EXPECT_EQ(door.door_inkey(), 0);
  EXPECT_EQ(door.last_key_source, 1);
  EXPECT_EQ(door.local_ext_key_pending, 0);
  EXPECT_EQ(offered, (std::vector<std::uint16_t>{kF1, kF1}));
}

TEST_F(DoorInputTest, AnExtendedKeyNobodyTakesIsItsScanCodeTimes256) {
  sim.machine.press(kUpArrow);
  EXPECT_EQ(door.door_inkey(), kUpArrow);
  EXPECT_EQ(door.local_ext_key_pending, 1);
  EXPECT_EQ(door.last_local_key, kUpArrow);
}

TEST_F(DoorInputTest, ARemoteNulAndItsScanCodeArriveAsOneEnter) {
  const std::pair<std::string, std::vector<std::uint16_t>> cases[] = {
      {std::string("\0\x48", 2), {0, 0x0D, 0}},
      {std::string("\0\x0E\x41", 3), {0, 0, 0x0D, 0}},
      {std::string("\0\x0E\x0E\x3B"
                   "a",
                   5),
       {0, 0, 0, 0x0D, 'a'}}};
  for (const auto& [bytes, keys] : cases) {
    fossil.type(bytes);
    EXPECT_EQ(poll(static_cast<int>(keys.size())), keys);
    EXPECT_EQ(door.remote_nul_prefix, 0);
  }
}

TEST_F(DoorInputTest, RemoteBytesNeverReachTheSysopDispatch) {
  // Bytes that look like scan codes of the sysop's function keys, alone and after a NUL.
  std::string bytes("\0\x3B\0\x42\0\x43\xE0\x48\x3B\x42\x44\0\0\x44", 14);
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  fossil.type(bytes);
  poll(static_cast<int>(bytes.size()) + 2);
  EXPECT_TRUE(offered.empty());
}

TEST_F(DoorInputTest, WaitKeyReturnsTheFirstKeyOrOneOnceTheCallEnded) {
  fossil.type("q");
  EXPECT_EQ(door.door_wait_key(), 'q');
  door.state().call_ended = 1;
  fossil.type("z");
  polls = 0;
  EXPECT_EQ(door.door_wait_key(), 1);
  EXPECT_EQ(polls, 1);
}

// An idle poll gives the time slice away: the machine's clock moves on while the door waits, so
// waiting five seconds for a key takes one poll per timer tick, not a busy loop.
TEST_F(DoorInputTest, WaitingForAKeyGivesUpTheTimeSliceOnEveryEmptyPoll) {
  const std::uint64_t start = sim.machine.clock().now_ms();
  sim.machine.type_at(start + 5000, "k");
  EXPECT_EQ(door.door_wait_key(), 'k');
  EXPECT_GE(sim.machine.clock().now_ms(), start + 5000);
  EXPECT_LE(polls, 5000 / 50 + 2);
}

// The sysop's Ctrl-Break is taken while the keyboard is asked: the call has ended by the time the
// poll comes back empty, and the wait returns at once instead of sleeping until a tick.
TEST_F(DoorInputTest, ACallThatEndsDuringThePollIsNotSleptOn) {
  const std::uint64_t start = sim.machine.clock().now_ms();
  sim.machine.console().queue_break();
  EXPECT_EQ(door.door_wait_key(), 1);
  EXPECT_EQ(sim.machine.clock().now_ms(), start);
}

TEST_F(DoorInputTest, KeyIsComparesOneKey) {
  fossil.type("YN");
  EXPECT_EQ(door.door_key_is('Y'), 1);
  EXPECT_EQ(door.door_key_is('Y'), 0);
  EXPECT_EQ(door.door_key_is('Y'), 0);  // no key at all
}

// --- The line editor ---

TEST_F(DoorInputTest, GetLineStores127CharactersAndRingsForEachExtraOne) {
  std::string letters;
  for (int i = 0; i < 130; ++i) letters += static_cast<char>('a' + i % 26);
  fossil.type(letters + "\r");
  door.door_get_line();
  std::string upper = letters.substr(0, 127);
  for (char& c : upper) c = static_cast<char>(c - 'a' + 'A');
  EXPECT_EQ(door.input_line(), upper);
  EXPECT_EQ(fossil.take_sent(), letters.substr(0, 127) + "\a\a\a");  // no CR LF at the end
}

TEST_F(DoorInputTest, BackspaceRubsOutTheLastCharacterAndNothingOnAnEmptyLine) {
  fossil.type(
      "\b"
      "AB\b\r");
  door.door_get_line();
  EXPECT_EQ(door.input_line(), "A");
  EXPECT_EQ(fossil.take_sent(), "AB\b \b");
}

TEST_F(DoorInputTest, ControlBytesAreNeitherStoredNorEchoed) {
  fossil.type(
      "a\tb\x1b"
      "c\x01\x7F\x84\xFF\r");
  door.door_get_line();
  EXPECT_EQ(door.input_line(), "ABC\x7F\x84\xFF");  // only a-z are upper-cased
  EXPECT_EQ(fossil.take_sent(), "abc\x7F\x84\xFF");
}

TEST_F(DoorInputTest, AnExtendedLocalKeyNobodyTakesEndsTheLine) {
  sim.machine.type("ab");
  sim.machine.press(kF1);  // taken by the sysop: the line goes on
  sim.machine.type("c");
  sim.machine.press(kUpArrow);
  sim.machine.type("d");
  door.door_get_line();
  EXPECT_EQ(door.input_line(), "ABC");
  EXPECT_EQ(door.door_inkey(), 'd');
}

TEST_F(DoorInputTest, GetLineReturnsWhatWasTypedWhenTheCallEnds) {
  fossil.type("abc");
  door.set_time_check([this] {
    if (++polls == 4) door.state().call_ended = 1;
  });
  door.set_status_refresh({});
  door.set_sysop_key({});
  door.door_get_line();
  EXPECT_EQ(door.input_line(), "ABC");
}

TEST_F(DoorInputTest, GetLineDropsAStatusRefreshThatWasDue) {
  int refreshes = 0;
  door.set_time_check({});
  door.set_status_refresh([&] { ++refreshes; });
  door.set_sysop_key({});
  door.state().status_refresh_due = 1;
  fossil.type("\r");
  door.door_get_line();
  EXPECT_EQ(refreshes, 0);
  EXPECT_EQ(door.input_line(), "");
}

}  // namespace
}  // namespace qpool::door
