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
#include <vector>

#include "support/read_within.hpp"

namespace qpool::host {
namespace {

using namespace std::chrono_literals;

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
  EXPECT_TRUE(test::ends_within(caller_, 3s));  // then the end of the line
}

TEST_F(BufferedWireTest, TheWireSendsWhatItHoldsWhenItGoes) {
  send("Thanks for playing");
  wire_.reset();
  EXPECT_EQ(arrived(), "Thanks for playing");
}

// The caller stops reading while the door closes. The wire's last output is not waited on once
// the line has taken nothing for a second: the door's drain has just waited on it, and a BBS that
// sent SIGTERM kills the door a few seconds later.
TEST_F(BufferedWireTest, TheLastOutputIsNotWaitedOnForALineThatHasTakenNothingForASecond) {
  std::string all;
  while (all.size() < 200'000) all += "row " + std::to_string(all.size()) + "\r\n";
  std::size_t offered = 0;
  for (std::size_t n = 1; n != 0 && offered < all.size(); offered += n) {
    n = send(std::string_view(all).substr(offered, 16));
  }
  ASSERT_GT(wire_->held(), 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  clock_.now_ms();
  const auto start = std::chrono::steady_clock::now();
  wire_.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
}

// A line that moves, however slowly, gets all of it.
TEST_F(BufferedWireTest, TheLastOutputOfALineThatMovesSlowlyLeavesWhole) {
  std::string all;
  while (all.size() < 200'000) all += "row " + std::to_string(all.size()) + "\r\n";
  std::size_t offered = 0;
  for (std::size_t n = 1; n != 0 && offered < all.size(); offered += n) {
    n = send(std::string_view(all).substr(offered, 16));
  }
  std::string got;
  std::thread reader([&] {
    while (got.size() < offered) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      const test::Received more =
          test::read_within(caller_, 3s, std::min<std::size_t>(8192, offered - got.size()));
      got += more.bytes;
      if (more.bytes.empty()) return;
    }
  });
  wire_.reset();
  reader.join();
  EXPECT_EQ(got.size(), offered);
  EXPECT_TRUE(got == all.substr(0, offered));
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

// A line that counts what it is offered: it takes `room` bytes and then nothing, and it is
// written to through a socket whose other end the test reads, so that the host's wait sees it
// writable only when the test makes room.
class CountingLine : public LineWire {
 public:
  CountingLine() {
    int pair[2];
    socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair);
    fd_ = pair[0];
    peer = pair[1];
    const std::string fill(4096, 'f');
    while (::send(fd_, fill.data(), fill.size(), MSG_DONTWAIT) > 0) {
    }
  }
  ~CountingLine() override {
    ::close(fd_);
    ::close(peer);
  }
  std::size_t send(std::span<const std::uint8_t> bytes) override {
    ++sends;
    const std::size_t n = std::min(bytes.size(), room);
    room -= n;
    taken += n;
    return n;
  }
  std::size_t receive(std::span<std::uint8_t>) override { return 0; }
  pc::ModemLines modem_lines() override { return {.cts = true, .dsr = true, .dcd = true}; }
  void set_dtr(bool) override {}
  void set_rts(bool) override {}
  int wait_fd() const override { return fd_; }
  int send_fd() const override { return fd_; }
  bool hang_up_wakes() const override { return true; }
  bool hung_up() const override { return false; }
  void hang_up() override {}
  // Empties the socket, so that the host's next wait finds the line writable.
  void make_room() {
    char buffer[65536];
    while (::recv(peer, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
    }
  }

  std::size_t room = 0;
  std::size_t sends = 0;
  std::size_t taken = 0;
  int peer = -1;

 private:
  int fd_ = -1;
};

// A line that takes nothing is not tried again at every wait, key poll or step (each try would
// be a failing write), only when the host's wait finds it writable; and then the wire takes from
// the UART as far as the line has taken, so the driver's ring moves at the line's pace.
TEST(BufferedWireBehind, ALineThatIsBehindIsTriedWhenItHasRoomAndTakesAsItMoves) {
  HostClock clock;
  auto owned = std::make_unique<CountingLine>();
  CountingLine& line = *owned;
  BufferedWire wire(clock, std::move(owned));
  const std::vector<std::uint8_t> block(5000, 'x');
  EXPECT_EQ(wire.send(block), 5000u);  // past 4 KB: a flush, which the line refuses
  EXPECT_EQ(line.sends, 1u);
  for (int i = 0; i < 20; ++i) {
    wire.flush();
    wire.step();
    clock.wait_until(clock.now_ms() + 1);
  }
  EXPECT_EQ(line.sends, 1u) << "tried again while it had no room";
  EXPECT_EQ(wire.send(block), 0u) << "the UART keeps its bytes";

  line.room = 1500;
  line.make_room();
  clock.wait_until(clock.now_ms() + 50);
  EXPECT_EQ(line.taken, 1500u);
  EXPECT_EQ(wire.held(), 3500u);
  EXPECT_EQ(wire.send(block), 596u) << "taken up to 4 KB held";
  line.room = SIZE_MAX;  // the wire's last output leaves at once
}

}  // namespace
}  // namespace qpool::host
