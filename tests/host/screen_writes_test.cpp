// A screen leaves in one write, not in pieces: a terminal shared with the BBS is written through
// a description of the wire's own that does not block, and the buffered wire sends a transmitter's
// burst whole rather than a FIFO's worth at each key poll.
#include <fcntl.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/buffered_wire.hpp"
#include "host/line_wire.hpp"

namespace qpool::host {
namespace {

std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

std::string read_all(int fd) {
  std::string got;
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return got;
    got.append(buffer, static_cast<std::size_t>(n));
  }
}

// The BBS's pty is blocking, and the wire must not change the flags of the BBS's descriptor.
TEST(ScreenWrites, AScreenToATerminalOnStandardIoGoesInOneWrite) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios raw{};
  tcgetattr(slave, &raw);
  cfmakeraw(&raw);
  tcsetattr(slave, TCSANOW, &raw);
  const int flags_before = fcntl(slave, F_GETFL);
  std::string screen(3000, 'x');
  for (std::size_t i = 0; i < screen.size(); i += 80) screen[i] = '\n';
  {
    StreamWire wire(slave, slave, false);
    EXPECT_EQ(wire.send(bytes_of(screen)), screen.size());
  }
  EXPECT_EQ(fcntl(slave, F_GETFL), flags_before);
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  EXPECT_EQ(read_all(master), screen);
  ::close(master);
  ::close(slave);
}

TEST(ScreenWrites, AKeyPollInTheMiddleOfAUartBurstWaitsForItsEnd) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  HostClock clock;
  BufferedWire wire(clock, std::make_unique<StreamWire>(pair[0], pair[0], true));
  const std::string fifo(16, 'a');
  wire.send(bytes_of(fifo));  // the UART's step hands over a FIFO's worth
  wire.step();
  wire.flush_when_idle();  // the door asks for a key: the ring's rest is still to come
  fcntl(pair[1], F_SETFL, O_NONBLOCK);
  EXPECT_EQ(read_all(pair[1]), "");
  wire.send(bytes_of(fifo));
  wire.step();
  wire.step();  // a step that brought nothing: the burst is over
  wire.flush_when_idle();
  EXPECT_EQ(read_all(pair[1]), fifo + fifo);
  ::close(pair[1]);
}

}  // namespace
}  // namespace qpool::host
