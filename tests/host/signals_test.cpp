// The signals that end a call are recorded and wake the host's wait; nothing else happens to the
// process when they arrive.
#include "host/signals.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace qpool::host {
namespace {

class SignalWatchTest : public ::testing::Test {
 protected:
  void SetUp() override { SignalWatch::install(); }
  void TearDown() override {
    SignalWatch::take();
    SignalWatch::remove();
  }
  static bool awake() {
    pollfd p{SignalWatch::wake_fd(), POLLIN, 0};
    return ::poll(&p, 1, 0) == 1;
  }
};

TEST_F(SignalWatchTest, EachSignalIsRecordedWithItsMeaningAndWakesTheWait) {
  const std::pair<int, CallSignal> cases[] = {
      {SIGHUP, CallSignal::HANG_UP},
      {SIGTERM, CallSignal::SHUTDOWN},
      {SIGINT, CallSignal::BREAK},
  };
  for (const auto& [number, meaning] : cases) {
    EXPECT_FALSE(awake());
    ASSERT_EQ(::raise(number), 0);
    EXPECT_TRUE(awake()) << number;
    EXPECT_EQ(SignalWatch::take(), meaning) << number;
    EXPECT_EQ(SignalWatch::take(), CallSignal::NONE) << number;
    EXPECT_FALSE(awake()) << number;
  }
}

// The host's wait empties the wake descriptor when it finds it readable; the signal itself is
// still there for the machine's next step.
TEST_F(SignalWatchTest, ClearingTheWakeKeepsTheSignalToBeTaken) {
  ASSERT_EQ(::raise(SIGTERM), 0);
  SignalWatch::clear_wake();
  EXPECT_FALSE(awake());
  EXPECT_EQ(SignalWatch::take(), CallSignal::SHUTDOWN);
}

TEST_F(SignalWatchTest, AHangUpOutranksAShutdownAndABreak) {
  ::raise(SIGINT);
  ::raise(SIGTERM);
  ::raise(SIGHUP);
  EXPECT_EQ(SignalWatch::take(), CallSignal::HANG_UP);
  EXPECT_EQ(SignalWatch::take(), CallSignal::NONE);  // all taken at once: the call ends once
}

TEST_F(SignalWatchTest, AWriteToAClosedSocketDoesNotKillTheProcess) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  ::close(pair[1]);
  EXPECT_EQ(::write(pair[0], "x", 1), -1);
  EXPECT_EQ(errno, EPIPE);
  ::close(pair[0]);
}

TEST(SignalWatchIgnored, ASignalIgnoredAtStartStaysIgnored) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction before {};
  sigaction(SIGHUP, &ignore, &before);
  SignalWatch::install();
  ::raise(SIGHUP);
  EXPECT_EQ(SignalWatch::take(), CallSignal::NONE);
  SignalWatch::remove();
  struct sigaction after {};
  sigaction(SIGHUP, nullptr, &after);
  EXPECT_EQ(after.sa_handler, SIG_IGN);
  sigaction(SIGHUP, &before, nullptr);
}

}  // namespace
}  // namespace qpool::host
