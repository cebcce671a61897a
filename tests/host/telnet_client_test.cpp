// The telnet session against Debian's telnet client: the client runs on a pty of its own and
// connects to a loopback socket whose far end is the door's side of a caller stream. What the
// client shows on its terminal and what its keys become at the door are checked as a caller
// meets them.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "host/caller_stream.hpp"
#include "support/telnet_relay.hpp"

namespace qpool::host {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(5);

bool telnet_installed() { return ::access("/usr/bin/telnet", X_OK) == 0; }

class TelnetClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!telnet_installed()) GTEST_SKIP() << "Debian's telnet client is not installed";
    int port = 0;
    const int listener = test::listen_on_loopback(port);
    ASSERT_GE(listener, 0);
    winsize size{24, 80, 0, 0};
    client_ = ::forkpty(&terminal_, nullptr, nullptr, &size);
    ASSERT_GE(client_, 0);
    if (client_ == 0) {
      const std::string port_text = std::to_string(port);
      ::execl("/usr/bin/telnet", "telnet", "127.0.0.1", port_text.c_str(), nullptr);
      ::_exit(127);
    }
    pollfd p{listener, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 5000), 1) << "the client did not connect";
    socket_ = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ::close(listener);
    ASSERT_GE(socket_, 0);
    std::vector<std::uint8_t> offer;
    stream_.start(offer);
    send_line(offer);
  }

  // Closing the line ends the client; one that lingers is stopped.
  void TearDown() override {
    if (socket_ >= 0) ::close(socket_);
    if (client_ > 0) {
      const auto give_up = Clock::now() + std::chrono::seconds(3);
      while (::waitpid(client_, nullptr, WNOHANG) == 0) {
        if (Clock::now() > give_up) {
          ::kill(client_, SIGKILL);
          ::waitpid(client_, nullptr, 0);
          break;
        }
        drain_terminal(10);
      }
    }
    if (terminal_ >= 0) ::close(terminal_);
  }

  void send_line(const std::vector<std::uint8_t>& bytes) {
    ASSERT_EQ(::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
  }
  void door_writes(std::string_view text) {
    std::vector<std::uint8_t> line;
    stream_.to_line({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, line);
    send_line(line);
  }
  void caller_types(std::string_view keys) {
    ASSERT_EQ(::write(terminal_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  // Moves bytes both ways for up to `ms`: the line's into the stream (its answers back to the
  // client), the client's terminal into `shown_`.
  void pump(int ms) {
    pollfd p[2] = {{socket_, POLLIN, 0}, {terminal_, POLLIN, 0}};
    if (::poll(p, 2, ms) <= 0) return;
    std::uint8_t buffer[4096];
    if (p[0].revents & POLLIN) {
      const ssize_t n = ::recv(socket_, buffer, sizeof buffer, 0);
      if (n > 0) {
        std::vector<std::uint8_t> answers;
        stream_.from_line({buffer, static_cast<std::size_t>(n)}, door_, answers);
        if (!answers.empty()) send_line(answers);
      }
    }
    if (p[1].revents & POLLIN) drain_terminal(0);
  }
  void drain_terminal(int ms) {
    pollfd p{terminal_, POLLIN, 0};
    char buffer[4096];
    if (::poll(&p, 1, ms) <= 0) return;
    const ssize_t n = ::read(terminal_, buffer, sizeof buffer);
    if (n > 0) shown_.append(buffer, static_cast<std::size_t>(n));
  }
  // Pumps until `done` holds or the patience runs out; returns whether it held.
  template <typename Done>
  bool pump_until(Done done) {
    const auto give_up = Clock::now() + kPatience;
    while (!done() && Clock::now() < give_up) pump(50);
    return done();
  }
  std::string door() const { return std::string(door_.begin(), door_.end()); }

  CallerStream stream_{{.telnet = true}};
  pid_t client_ = -1;
  int terminal_ = -1;
  int socket_ = -1;
  std::string shown_;
  std::vector<std::uint8_t> door_;
};

TEST_F(TelnetClientTest, AnFFInATeamNameReachesTheClientsTerminalAsOneByte) {
  door_writes("TEAM [\xFF] ONE\r\n");
  ASSERT_TRUE(pump_until([&] { return shown_.find("ONE") != std::string::npos; })) << shown_;
  EXPECT_NE(shown_.find("TEAM [\xFF] ONE"), std::string::npos) << shown_;
}

// The offer puts the client in character mode: each key leaves at once and is not echoed by the
// client, and Enter arrives as one CR (a client in binary mode sends it so; the CR NUL and CR LF
// of others are the stream's own tests).
TEST_F(TelnetClientTest, KeysArriveOneByOneAndEnterAsOneCR) {
  door_writes("READY\r\n");
  ASSERT_TRUE(pump_until([&] { return shown_.find("READY") != std::string::npos; })) << shown_;
  const std::size_t shown_before = shown_.size();
  caller_types("1");
  ASSERT_TRUE(pump_until([&] { return door() == "1"; })) << door();
  caller_types("\r");
  ASSERT_TRUE(pump_until([&] { return door().size() >= 2; })) << door();
  caller_types("T\r");
  ASSERT_TRUE(pump_until([&] { return door().size() >= 4; })) << door();
  pump(200);
  EXPECT_EQ(door(), "1\rT\r");
  EXPECT_EQ(shown_.substr(shown_before).find('1'), std::string::npos) << "the client echoed";
}

TEST_F(TelnetClientTest, AnFFTypedByTheCallerReachesTheDoorAsOneByte) {
  door_writes("READY\r\n");
  ASSERT_TRUE(pump_until([&] { return shown_.find("READY") != std::string::npos; })) << shown_;
  caller_types(
      "A\xFF"
      "B");
  ASSERT_TRUE(pump_until([&] { return door().find('B') != std::string::npos; })) << door();
  EXPECT_EQ(door(),
            "A\xFF"
            "B");
}

}  // namespace
}  // namespace qpool::host
