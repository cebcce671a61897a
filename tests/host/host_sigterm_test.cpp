// SIGTERM on the host machine of a headless node: the sysop's F8 in the PC's keyboard buffer, where
// the door's key poll reads it; Ctrl-Break when it is left unread.
#include <signal.h>

#include <chrono>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "host/host_machine.hpp"
#include "pc/bios_keys.hpp"

namespace qpool::host {
namespace {

using namespace std::chrono_literals;

class HostSigterm : public ::testing::Test {
 protected:
  HostSigterm() {
    pc().dos_set_vector(pc::Pc::kBreakVector, [this](pc::Regs&) { ++breaks; });
  }
  pc::Pc& pc() { return machine.pc(); }

  HostMachine machine{HostOptions{}};
  int breaks = 0;
};

TEST_F(HostSigterm, IsTheSysopsF8InTheKeyboardBuffer) {
  ASSERT_EQ(::raise(SIGTERM), 0);
  ASSERT_TRUE(pc().bios_key_waiting());
  EXPECT_EQ(pc().bios_read_key(), pc::bios_keys::kF8);
  EXPECT_FALSE(pc().bios_key_waiting());
  ASSERT_EQ(::raise(SIGTERM), 0);  // another shutdown presses it again
  EXPECT_EQ(pc().bios_read_key(), pc::bios_keys::kF8);
  EXPECT_EQ(breaks, 0);
}

TEST_F(HostSigterm, AFullBufferTakesTheF8AfterTheKeysBeforeIt) {
  const std::uint16_t a = pc::Keyboard::key_for_ascii('a');
  for (int i = 0; i < pc::Keyboard::kCapacity; ++i) pc().keyboard().push(a);
  ASSERT_EQ(::raise(SIGTERM), 0);
  pc().bios_key_waiting();  // the machine steps at a keyboard call
  for (int i = 0; i < pc::Keyboard::kCapacity; ++i) EXPECT_EQ(pc().bios_read_key(), a) << i;
  EXPECT_EQ(pc().bios_read_key(), pc::bios_keys::kF8);
  EXPECT_EQ(breaks, 0);
}

// A door in a pause reads no key: two seconds on, the call is broken off, once.
TEST_F(HostSigterm, AnF8LeftUnreadBreaksTheCallOffOnce) {
  ASSERT_EQ(::raise(SIGTERM), 0);
  pc().delay_ms(1);
  EXPECT_EQ(breaks, 0);
  std::this_thread::sleep_for(2100ms);
  pc().delay_ms(1);
  EXPECT_EQ(breaks, 1);
  std::this_thread::sleep_for(2100ms);
  pc().delay_ms(1);
  EXPECT_EQ(breaks, 1);
}

// A BBS may send its SIGTERM (or the caller's hang-up its SIGHUP) while the door is ending: the
// call is over, and the process ends with the call's exit code, not by the signal.
TEST(HostSigtermAfterTheCall, EndsNothingOnceTheMachineIsGone) {
  std::make_unique<HostMachine>(HostOptions{}).reset();
  for (const int sig : {SIGTERM, SIGHUP, SIGINT}) {
    EXPECT_EXIT(
        {
          ::raise(sig);
          std::exit(0);
        },
        ::testing::ExitedWithCode(0), "")
        << sig;
  }
}

}  // namespace
}  // namespace qpool::host
