// The FOSSIL driver on a real line, as the host puts it there: a socket pair's one end behind the
// buffered wire, the door's side through interrupt 14h, the caller's side a plain socket.
#include "pc/fossil_driver.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "host/buffered_wire.hpp"
#include "host/headless_console.hpp"
#include "support/read_within.hpp"

namespace qpool::host {
namespace {

using namespace std::chrono_literals;

class FossilOnLine : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair_), 0);
    wire_ = std::make_unique<BufferedWire>(clock_,
                                           std::make_unique<StreamWire>(pair_[0], pair_[0], true));
    fossil_ = std::make_unique<pc::FossilDriver>(pc_, *wire_, kPort);
  }
  void TearDown() override {
    fossil_.reset();
    wire_.reset();
    if (pair_[1] >= 0) ::close(pair_[1]);
  }
  std::uint16_t call(std::uint16_t ax, std::uint16_t port = kPort) {
    pc::Regs regs;
    regs.ax = ax;
    regs.dx = port;
    pc_.int86(pc::Pc::kSerialVector, regs);
    return regs.ax;
  }
  void send_text(std::string_view text) {
    for (char c : text) call(static_cast<std::uint16_t>(0x0100 | static_cast<std::uint8_t>(c)));
  }
  // What the caller's side can read until `ms` milliseconds pass with nothing, or `want` came.
  std::string caller_reads(int ms = 200, std::size_t want = SIZE_MAX) {
    std::string got;
    while (got.size() < want) {
      pollfd p{pair_[1], POLLIN, 0};
      if (::poll(&p, 1, ms) != 1) return got;
      char buffer[4096];
      const ssize_t n = ::read(pair_[1], buffer, sizeof buffer);
      if (n <= 0) return got;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }
  void caller_types(std::string_view text) {
    ASSERT_EQ(::write(pair_[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }

  static constexpr std::uint16_t kPort = 0;
  HostClock clock_;
  HeadlessConsole console_;
  pc::Pc pc_{clock_, console_};
  int pair_[2] = {-1, -1};
  std::unique_ptr<BufferedWire> wire_;
  std::unique_ptr<pc::FossilDriver> fossil_;
};

TEST_F(FossilOnLine, AnswersTheSignatureForItsPortOnly) {
  EXPECT_EQ(call(0x1C00), 0x1954);
  EXPECT_EQ(call(0x0400), 0x1954);
  EXPECT_EQ(call(0x1C00, 1), 0x1C00);  // another port: no driver there
}

TEST_F(FossilOnLine, OutputWaitsInTheBufferUntilTheDoorLooksAtTheLineOrWaits) {
  send_text("WELCOME\r\n");
  EXPECT_EQ(caller_reads(20), "");  // not a write per byte
  call(0x0C00);                     // the door polls for a key
  EXPECT_EQ(caller_reads(200, 9), "WELCOME\r\n");

  send_text("PAUSE");
  pc_.delay_ms(20);  // the door sleeps (long enough that its first step cannot outlast it)
  EXPECT_EQ(caller_reads(200, 5), "PAUSE");
}

TEST_F(FossilOnLine, PeekAndReceiveGiveTheCallersBytesInOrder) {
  EXPECT_EQ(call(0x0C00), 0xFFFF);
  caller_types("A\xff");
  pc_.wait_for_event(1000);  // the door waits for a key: the caller's bytes wake it
  EXPECT_EQ(call(0x0C00), 0x0041);
  EXPECT_EQ(call(0x0200) & 0xFF, 'A');
  EXPECT_EQ(call(0x0C00), 0x00FF);  // FFh waiting is not "nothing waiting"
  EXPECT_EQ(call(0x0200) & 0xFF, 0xFF);
  EXPECT_EQ(call(0x0C00), 0xFFFF);
}

TEST_F(FossilOnLine, TheCarrierIsOnUntilTheCallerHangsUp) {
  EXPECT_NE(call(0x0300) & 0x80, 0);
  EXPECT_NE(call(0x0300) & 0x10, 0);  // CTS
  ::close(pair_[1]);
  pair_[1] = -1;
  pc_.wait_for_event(1000);  // the hang-up wakes the door's wait
  EXPECT_EQ(call(0x0300) & 0x80, 0);
  EXPECT_EQ(call(0x0200) & 0xFF, 0);  // a receive on a dead line returns instead of waiting
  send_text("to nobody");             // neither blocks nor ends the process
}

// A socket's hang-up wakes the machine by itself, so the door need not sample its carrier on the
// clock; once the line is gone, nothing more will wake it, and the samples are needed again.
TEST_F(FossilOnLine, TheMachineSamplesTheCarrierOnTheClockOnlyOnceTheSocketIsGone) {
  EXPECT_TRUE(pc_.carrier_loss_wakes());
  ::close(pair_[1]);
  pair_[1] = -1;
  pc_.wait_for_event(1000);
  call(0x0300);
  EXPECT_FALSE(pc_.carrier_loss_wakes());
}

TEST_F(FossilOnLine, ASighupHangUpIsSampledOnTheClockToo) {
  wire_->hang_up();  // the host learned of it from SIGHUP
  call(0x0C00);      // the door's next key poll
  EXPECT_FALSE(pc_.carrier_loss_wakes());
  EXPECT_EQ(call(0x0300) & 0x80, 0);
}

// A socket has nobody behind it to take modem commands; the line goes with the driver.
TEST_F(FossilOnLine, ItsLineIsOneWithoutAModem) {
  EXPECT_FALSE(pc_.modem_on_line(pc::Pc::LineKind::kFossil, kPort));
  fossil_.reset();
  EXPECT_TRUE(pc_.modem_on_line(pc::Pc::LineKind::kFossil, kPort));
}

TEST_F(FossilOnLine, DroppingDtrHangsUpTheCaller) {
  send_text("BYE");
  call(0x0600);
  EXPECT_EQ(caller_reads(), "BYE");  // what was sent before still arrives, then the end
  EXPECT_TRUE(test::ends_within(pair_[1], 3s));
}

TEST_F(FossilOnLine, AFloodFromTheCallerArrivesWholeAndInOrder) {
  std::string flood(1 << 20, '\0');
  for (std::size_t i = 0; i < flood.size(); ++i) flood[i] = static_cast<char>(i * 7 + i / 251);
  std::thread caller([&] {
    std::size_t sent = 0;
    while (sent < flood.size()) {
      const ssize_t n = ::write(pair_[1], flood.data() + sent, flood.size() - sent);
      if (n <= 0) return;
      sent += static_cast<std::size_t>(n);
    }
  });
  std::string got;
  got.reserve(flood.size());
  for (const test::Deadline deadline(20s); got.size() < flood.size();) {
    if (deadline.passed()) {
      ADD_FAILURE() << "only " << got.size() << " of the caller's " << flood.size()
                    << " bytes came through";
      break;
    }
    if (call(0x0C00) == 0xFFFF) {
      pc_.delay_ms(1);
      continue;
    }
    got += static_cast<char>(call(0x0200) & 0xFF);
  }
  caller.join();
  EXPECT_TRUE(got == flood);
}

// The caller reads slowly while the door sends a screen and goes to sleep: a send waits for room
// rather than losing bytes, and what the line could not take by the time the door sleeps leaves
// as soon as it can, not when the door next wakes.
TEST_F(FossilOnLine, OutputTheLineCouldNotTakeLeavesAsSoonAsItCanWhileTheDoorSleeps) {
  const int small = 4096;
  ASSERT_EQ(setsockopt(pair_[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
  std::string screen(60'000, 'x');
  for (std::size_t i = 0; i < screen.size(); i += 97) screen[i] = static_cast<char>('a' + i % 26);
  using Clock = std::chrono::steady_clock;
  Clock::time_point slept_at{};
  Clock::time_point last_byte_at{};
  std::string got;
  std::thread caller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    while (got.size() < screen.size()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));  // a slow reader
      const std::string more =
          caller_reads(2000, std::min<std::size_t>(2048, screen.size() - got.size()));
      if (more.empty()) return;
      got += more;
    }
    last_byte_at = Clock::now();
  });
  send_text(screen);
  pc_.set_tick_planner([] { return pc::Pc::kNoTickNeeded; });
  clock_.loop().set_longest_wait_ms(UINT64_MAX);  // as a door without a sysop's terminal sleeps
  slept_at = Clock::now();
  pc_.delay_ms(1500);
  const auto woke_at = Clock::now();
  caller.join();
  EXPECT_TRUE(got == screen);
  EXPECT_LT(last_byte_at, woke_at);
  EXPECT_LT(last_byte_at - slept_at, std::chrono::milliseconds(1000));
  pc_.set_tick_planner({});
}

TEST_F(FossilOnLine, ReleaseSendsEverythingFirst) {
  const std::string screen(100'000, 'x');
  std::string got;
  std::thread caller([&] {
    while (got.size() < screen.size()) {
      const std::string more = caller_reads(2000, screen.size() - got.size());
      if (more.empty()) return;
      got += more;
    }
  });
  send_text(screen);
  call(0x1D00);
  caller.join();
  EXPECT_EQ(got.size(), screen.size());
}

}  // namespace
}  // namespace qpool::host
