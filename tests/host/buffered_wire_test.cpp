// A UART's buffered wire on a socket: output is held and leaves in large writes, never lost or
// reordered, never held while the door waits; input comes in blocks.
#include "host/buffered_wire.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace qpool::host {
namespace {

class BufferedWireTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    door_ = pair[0];
    caller_ = pair[1];
    wire_ =
        std::make_unique<BufferedWire>(clock_, std::make_unique<StreamWire>(door_, door_, false));
  }
  void TearDown() override {
    wire_.reset();
    ::close(door_);
    ::close(caller_);
  }
  std::size_t send(std::string_view text) {
    return wire_->send(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  }
  // What has reached the caller's end so far.
  std::string arrived() {
    std::string got;
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::recv(caller_, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n <= 0) return got;
      got.append(buffer, static_cast<std::size_t>(n));
    }
  }

  HostClock clock_;
  int door_ = -1;
  int caller_ = -1;
  std::unique_ptr<BufferedWire> wire_;
};

TEST_F(BufferedWireTest, OutputIsHeldUntilTheDoorWaitsAndThenLeavesWholeAndInOrder) {
  EXPECT_EQ(send("\x1b[6;66H"), 7u);
  EXPECT_EQ(send("1"), 1u);
  EXPECT_EQ(send("\x1b[23;66H"), 8u);
  EXPECT_EQ(arrived(), "");
  EXPECT_EQ(wire_->held(), 16u);
  clock_.wait_until(clock_.now_ms());
  EXPECT_EQ(arrived(), "\x1b[6;66H1\x1b[23;66H");
  EXPECT_EQ(wire_->held(), 0u);
}

TEST_F(BufferedWireTest, OutputHeldWhileTheProgramRunsOnLeavesAtAStepAMomentLater) {
  send("Please wait...");
  wire_->step();
  EXPECT_EQ(arrived(), "");
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  clock_.now_ms();  // the machine reads its clock as it runs
  wire_->step();
  EXPECT_EQ(arrived(), "Please wait...");
}

// The caller does not read for a while: what the socket cannot take stays held, the UART's
// next bytes are refused once the buffer is full, and when the caller reads again every byte
// arrives once, in order, while the door waits.
TEST_F(BufferedWireTest, ALineThatStopsTakingGetsEveryByteInOrderLater) {
  std::string all;
  for (int i = 0; all.size() < 1'000'000; ++i) all += "line " + std::to_string(i) + "\r\n";
  std::size_t offered = 0;
  while (offered < all.size()) {
    const std::size_t n = send(std::string_view(all).substr(offered, 16));
    if (n == 0) break;
    offered += n;
  }
  ASSERT_LT(offered, all.size());  // refused: the UART keeps its bytes
  EXPECT_GT(wire_->held(), 0u);
  std::string got;
  for (int round = 0; round < 1'000'000 && got.size() < all.size(); ++round) {
    if (offered < all.size()) offered += send(std::string_view(all).substr(offered, 16));
    if (round % 64 == 0) {
      got += arrived();
      clock_.wait_until(clock_.now_ms());
    }
  }
  got += arrived();
  EXPECT_EQ(got.size(), all.size());
  EXPECT_TRUE(got == all);
}

TEST_F(BufferedWireTest, DroppingDtrSendsWhatIsHeldBeforeTheLineCloses) {
  send("Returning to system, Please wait...");
  wire_->set_dtr(false);
  EXPECT_EQ(arrived(), "Returning to system, Please wait...");
  char byte = 0;
  EXPECT_EQ(::recv(caller_, &byte, 1, 0), 0);  // then the end of the line
}

TEST_F(BufferedWireTest, TheWireSendsWhatItHoldsWhenItGoes) {
  send("Thanks for playing");
  wire_.reset();
  EXPECT_EQ(arrived(), "Thanks for playing");
}

TEST_F(BufferedWireTest, InputIsReadInBlocksAndHandedOutAsThereIsRoom) {
  std::string typed;
  for (int i = 0; i < 100; ++i) typed += static_cast<char>('A' + i % 26);
  ASSERT_EQ(::send(caller_, typed.data(), typed.size(), 0), 100);
  clock_.wait_until(clock_.now_ms() + 50);
  std::string got;
  std::uint8_t fifo[16];
  for (std::size_t n = 1; n != 0;) {
    n = wire_->receive(fifo);
    got.append(reinterpret_cast<const char*>(fifo), n);
  }
  EXPECT_EQ(got, typed);
  EXPECT_TRUE(wire_->modem_lines().dcd);
}

TEST_F(BufferedWireTest, ACallerWhoHangsUpDropsTheCarrierAndOutputIsDropped) {
  ::shutdown(caller_, SHUT_RDWR);
  clock_.wait_until(clock_.now_ms() + 50);
  std::uint8_t fifo[16];
  EXPECT_EQ(wire_->receive(fifo), 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(10));  // past the modem lines' sample
  clock_.now_ms();
  EXPECT_FALSE(wire_->modem_lines().dcd);
  EXPECT_EQ(send("nobody"), 6u);  // taken and dropped: the UART never stalls on a dead line
  EXPECT_EQ(wire_->held(), 0u);
}

// A block read ahead holds more than the UART takes at a step: while the UART keeps taking, the
// door's wait does not sleep on a line that has nothing new to say; once nothing is taken (or RTS
// is low and the bytes stay with the caller) it sleeps again.
TEST_F(BufferedWireTest, BytesReadAheadKeepTheWaitAwakeOnlyWhileTheUartTakesThem) {
  const std::string typed(200, '\x0b');
  ASSERT_EQ(::write(caller_, typed.data(), typed.size()), 200);
  std::uint8_t fifo[16];
  const auto waited_ms = [&] {
    const std::uint64_t start = clock_.now_ms();
    clock_.wait_until(start + 300);
    return clock_.now_ms() - start;
  };
  EXPECT_EQ(wire_->receive(fifo), 16u);
  EXPECT_LT(waited_ms(), 100u) << "184 bytes still held";
  EXPECT_GE(waited_ms(), 250u) << "nothing taken since the last wait: it sleeps";

  wire_->set_rts(false);
  EXPECT_EQ(wire_->receive(fifo), 0u) << "RTS low: the caller keeps its bytes";
  EXPECT_GE(waited_ms(), 250u);
  wire_->set_rts(true);
  std::size_t got = 16;
  for (std::size_t n; (n = wire_->receive(fifo)) != 0;) got += n;
  EXPECT_EQ(got, 200u);
}

}  // namespace
}  // namespace qpool::host
