// The buffered wire with the caller's stream in it, on a socket: the telnet offer leaves first,
// the door's bytes go out as the caller's terminal wants them, the caller's come in as the door
// reads them, and the peer's requests are answered without the door.
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/buffered_wire.hpp"

namespace qpool::host {
namespace {

using namespace std::string_literals;

class WireStream : public ::testing::Test {
 protected:
  void open(CallerStreamSettings settings) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    door_ = pair[0];
    caller_ = pair[1];
    wire_ = std::make_unique<BufferedWire>(
        clock_, std::make_unique<StreamWire>(door_, door_, false), settings);
  }
  void TearDown() override {
    wire_.reset();
    ::close(door_);
    ::close(caller_);
  }
  void send(std::string_view text) {
    wire_->send(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  }
  std::string arrived() {
    wire_->flush();
    std::string got;
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::recv(caller_, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n <= 0) return got;
      got.append(buffer, static_cast<std::size_t>(n));
    }
  }
  void caller_types(std::string_view text) {
    ASSERT_EQ(::write(caller_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    clock_.wait_until(clock_.now_ms() + 100);  // the door's wait sees the line readable
  }
  std::string received() {
    std::string got;
    std::uint8_t room[64];
    while (const std::size_t n = wire_->receive(room)) got.append(room, room + n);
    return got;
  }

  HostClock clock_;
  int door_ = -1;
  int caller_ = -1;
  std::unique_ptr<BufferedWire> wire_;
};

TEST_F(WireStream, WithNothingOnTheBytesPassAsTheyAre) {
  open({});
  send("\x1b[2J\xc9\xff");
  EXPECT_EQ(arrived(), "\x1b[2J\xc9\xff");
  caller_types("\xff\r\n");
  EXPECT_EQ(received(), "\xff\r\n");
}

TEST_F(WireStream, ATelnetLineIsOfferedItsOptionsFirstAndHasItsFFDoubled) {
  open({.telnet = true});
  send("TEAM \xff");
  EXPECT_EQ(arrived(), "\xff\xfb\x01\xff\xfb\x03\xff\xfb\x00\xff\xfd\x00TEAM \xff\xff"s);
  caller_types(
      "\xff\xff"
      "1\r\n");
  EXPECT_EQ(received(),
            "\xff"
            "1\r");
}

TEST_F(WireStream, APeersRequestIsAnsweredWithoutTheDoorAndLeavesNothingForIt) {
  open({.telnet = true});
  arrived();
  caller_types("\xff\xfd\x18");  // DO TERMINAL-TYPE, which the door does not offer
  EXPECT_EQ(received(), "");
  EXPECT_EQ(arrived(), "\xff\xfc\x18");  // WONT TERMINAL-TYPE
}

// A caller's flood of negotiations, more than a block of the line's: the key after it is there for
// the door after one wait, not left on the line for a wake that never comes.
TEST_F(WireStream, AKeyAfterAFloodOfNegotiationsIsNotLeftOnTheLine) {
  open({.telnet = true});
  arrived();
  std::string flood;
  for (int i = 0; i < 20000; ++i) {
    flood += static_cast<char>(0xFF);
    flood += static_cast<char>(0xFB + i % 4);
    flood += static_cast<char>(i % 256);
  }
  ASSERT_EQ(::send(caller_, flood.data(), flood.size(), 0), static_cast<ssize_t>(flood.size()));
  ASSERT_EQ(::send(caller_, "t", 1, 0), 1);
  std::string got;
  for (int turn = 0; turn < 4 && got.empty(); ++turn) {
    clock_.wait_until(clock_.now_ms() + 100);
    got = received();
  }
  EXPECT_EQ(got, "t");
}

TEST_F(WireStream, AUtf8CallerGetsCp437AsUtf8AndAHomeAfterEachClear) {
  open({.utf8 = true});
  send("\x1b[2J\xc9\xcd\xbb");
  EXPECT_EQ(arrived(), "\x1b[2J\x1b[H\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97");
  caller_types("\xc3\xa9y");  // é is CP437's 82h
  EXPECT_EQ(received(), "\x82y");
}

}  // namespace
}  // namespace qpool::host
