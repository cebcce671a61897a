// The host's one wait: a descriptor's callback runs when a wait finds it ready, a wait ends at its
// deadline or at an earlier wake-up, and the functions before a wait run first.
#include "host/event_loop.hpp"

#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>

#include "host/host_clock.hpp"

namespace qpool::host {
namespace {

class EventLoopTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(::pipe(pipe_), 0); }
  void TearDown() override {
    ::close(pipe_[0]);
    ::close(pipe_[1]);
  }
  // How long one wait with `deadline_ms` from now lasted.
  std::uint64_t timed_wait(std::uint64_t deadline_ms) {
    const std::uint64_t start = clock_.now_ms();
    loop().wait_until(start + deadline_ms);
    return clock_.now_ms() - start;
  }
  EventLoop& loop() { return clock_.loop(); }

  HostClock clock_;
  int pipe_[2] = {-1, -1};
};

TEST_F(EventLoopTest, AReadableDescriptorEndsTheWaitAndRunsItsCallback) {
  int runs = 0;
  loop().add_input(pipe_[0], [&] { ++runs; });
  ASSERT_EQ(::write(pipe_[1], "x", 1), 1);
  EXPECT_LT(timed_wait(5000), 1000u);
  EXPECT_EQ(runs, 1);
  loop().remove_input(pipe_[0]);
  EXPECT_GE(timed_wait(30), 25u);  // removed: the byte still there wakes nothing
  EXPECT_EQ(runs, 1);
}

TEST_F(EventLoopTest, AWakeUpCutsAWaitShortOnceAndIsThenForgotten) {
  loop().wake_at(clock_.now_ms() + 20);
  EXPECT_LT(timed_wait(5000), 1000u);
  EXPECT_GE(timed_wait(40), 35u);
  loop().wake_now();
  EXPECT_LT(timed_wait(5000), 20u);
}

TEST_F(EventLoopTest, NoWaitLastsLongerThanTheLongestWait) {
  loop().set_longest_wait_ms(30);
  EXPECT_LT(timed_wait(10'000), 1000u);
}

TEST_F(EventLoopTest, TheFunctionsBeforeAWaitRunFirstUntilRemoved) {
  int runs = 0;
  loop().add_before_wait(this, [&] { ++runs; });
  loop().add_before_wait(this, [&] { runs += 10; });  // one for each owner: this replaces it
  timed_wait(0);
  EXPECT_EQ(runs, 10);
  loop().remove_before_wait(this);
  timed_wait(0);
  EXPECT_EQ(runs, 10);
}

// A watch for room that already stands as asked is left as it is.
TEST_F(EventLoopTest, AnOutputWatchRunsWhileOnAndNotOnceOff) {
  int runs = 0;
  const auto count = [&] { ++runs; };
  loop().watch_output(pipe_[1], true, count);
  loop().watch_output(pipe_[1], true, count);
  timed_wait(1000);
  EXPECT_EQ(runs, 1);
  loop().watch_output(pipe_[1], false, count);
  timed_wait(20);
  EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace qpool::host
