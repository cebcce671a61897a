// The tests' bounded waits: a read of a line that stops sending, and a child that never ends,
// give up at their deadline with what they had.
#include "support/read_within.hpp"

#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/child_wait.hpp"

namespace qpool::test {
namespace {

// Each test gets a fresh connected socket pair: the code under test reads pair_[0], and the test
// writes to pair_[1] or closes it. A closed end is set to -1 so that TearDown does not close its
// number a second time.
class ReadWithin : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair_), 0); }
  void TearDown() override {
    for (int fd : pair_) {
      if (fd >= 0) ::close(fd);
    }
  }
  void send(std::string_view bytes) {
    ASSERT_EQ(::write(pair_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void hang_up() {
    ::close(pair_[1]);
    pair_[1] = -1;
  }
  int pair_[2] = {-1, -1};
};

TEST_F(ReadWithin, ALineThatStopsSendingGivesWhatCameAtTheDeadline) {
  send("HELLO");
  const auto start = std::chrono::steady_clock::now();
  const Received got = read_within(pair_[0], 100ms);
  // The read has no byte limit, so it must go on waiting after HELLO; an earlier return would mean
  // it took a pause for the end.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
  EXPECT_EQ(got.bytes, "HELLO");
  EXPECT_TRUE(got.timed_out);
  EXPECT_FALSE(got.ended);
}

TEST_F(ReadWithin, StopsAtTheBytesWantedAndLeavesTheRest) {
  send("ABCDEF");
  EXPECT_EQ(read_within(pair_[0], 1s, 4).bytes, "ABCD");
  // These two bytes were still in the socket, which shows that the first read took no more than
  // its four.
  EXPECT_EQ(read_within(pair_[0], 1s, 2).bytes, "EF");
}

TEST_F(ReadWithin, TheEndOfTheLineEndsTheRead) {
  send("BYE");
  hang_up();
  const Received got = read_within(pair_[0], 5s);
  EXPECT_EQ(got.bytes, "BYE");
  EXPECT_TRUE(got.ended);
  EXPECT_FALSE(got.timed_out);
}

TEST_F(ReadWithin, TheAssertionsSayWhatArrived) {
  send("MORE");
  const ::testing::AssertionResult ended = ends_within(pair_[0], 50ms);
  EXPECT_FALSE(ended);
  EXPECT_NE(std::string(ended.message()).find("\"MORE\""), std::string::npos) << ended.message();
  // The failed check above has already taken MORE off the line, so the next read starts at ABC.
  send("ABC");
  EXPECT_TRUE(reads_within(pair_[0], "ABC", 1s));
  send("ABCD");
  EXPECT_FALSE(reads_within(pair_[0], "ABC", 1s));  // one byte too many
  // The D was taken by the short second read inside reads_within, so nothing is left before the
  // end of the line.
  hang_up();
  EXPECT_TRUE(ends_within(pair_[0], 1s));
}

TEST(ChildWait, AChildThatNeverEndsIsKilledAtTheDeadline) {
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    for (;;) pause();
  }
  EXPECT_FALSE(wait_status_within(pid, 100ms));
  // Signal 0 only asks whether the process exists. A killed child that was not waited for would
  // still count, so -1 shows that it was reaped as well.
  EXPECT_EQ(::kill(pid, 0), -1);  // killed and reaped
}

TEST(ChildWait, AChildThatExitsGivesItsCode) {
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) _exit(7);
  EXPECT_EQ(exit_code_within(pid, 5s), 7);
}

}  // namespace
}  // namespace qpool::test
