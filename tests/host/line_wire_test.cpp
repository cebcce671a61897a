// The Linux lines under the serial port: a pseudo-terminal as the tty, a socket pair and a pipe
// pair as streams, each with a real other side.
#include "host/line_wire.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/read_within.hpp"

namespace qpool::host {
namespace {

using namespace std::chrono_literals;

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Everything `wire` has received within about a second, until `want` bytes came or the line
// hung up.
std::string receive_all(LineWire& wire, std::size_t want) {
  std::string got;
  for (int tries = 0; tries < 100 && got.size() < want && !wire.hung_up(); ++tries) {
    std::uint8_t room[64];
    const std::size_t n = wire.receive(room);
    got.append(reinterpret_cast<const char*>(room), n);
    if (n == 0) ::usleep(10'000);
  }
  return got;
}

std::string read_fd(int fd, std::size_t want) {
  std::string got;
  while (got.size() < want) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 1000) != 1) break;
    char buffer[64];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

class TtyWireTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    tcgetattr(slave_, &before_);
    before_.c_cflag |= HUPCL;  // as a BBS might leave it
    cfsetispeed(&before_, B19200);
    cfsetospeed(&before_, B19200);
    tcsetattr(slave_, TCSANOW, &before_);
    path_ = ttyname(slave_);
  }
  void TearDown() override {
    if (master_ >= 0) ::close(master_);
    ::close(slave_);
  }
  termios now() {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
  }

  int master_ = -1;
  int slave_ = -1;
  termios before_{};
  std::string path_;
};

TEST_F(TtyWireTest, OpensRawAndKeepsTheSpeedThenGivesTheSettingsBack) {
  std::string error;
  auto wire = TtyWire::open(path_, error);
  ASSERT_TRUE(wire) << error;
  const termios raw = now();
  EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG), 0u);
  EXPECT_EQ(raw.c_iflag & (ICRNL | IXON | IXOFF), 0u);
  EXPECT_EQ(raw.c_oflag & OPOST, 0u);
  EXPECT_EQ(raw.c_cflag & HUPCL, 0u);
  EXPECT_EQ(cfgetospeed(&raw), B19200);
  EXPECT_EQ(raw.c_cflag & CSIZE, before_.c_cflag & CSIZE);

  wire.reset();
  const termios back = now();
  EXPECT_EQ(back.c_lflag, before_.c_lflag);
  EXPECT_EQ(back.c_iflag, before_.c_iflag);
  EXPECT_EQ(back.c_oflag, before_.c_oflag);
  // Closing must not hang up a caller left on line, so HUPCL stays off.
  EXPECT_EQ(back.c_cflag, before_.c_cflag & ~static_cast<tcflag_t>(HUPCL));
}

TEST_F(TtyWireTest, BytesPassUntranslatedBothWays) {
  std::string error;
  auto wire = TtyWire::open(path_, error);
  ASSERT_TRUE(wire) << error;
  const std::string out = "menu\r\n\x13\x11\xff";
  EXPECT_EQ(wire->send(bytes_of(out)), out.size());
  EXPECT_EQ(read_fd(master_, out.size()), out);

  const std::string in = "m\r\x03\x11\x13\n";
  ASSERT_EQ(::write(master_, in.data(), in.size()), static_cast<ssize_t>(in.size()));
  EXPECT_EQ(receive_all(*wire, in.size()), in);
}

TEST_F(TtyWireTest, APseudoTerminalHasCarrierUntilTheOtherSideCloses) {
  std::string error;
  auto wire = TtyWire::open(path_, error);
  ASSERT_TRUE(wire) << error;
  EXPECT_TRUE(wire->hang_up_wakes());  // no modem lines: the hang-up shows on the descriptor
  EXPECT_FALSE(wire->has_modem());     // and nobody there takes modem commands
  EXPECT_TRUE(wire->modem_lines().dcd);
  EXPECT_TRUE(wire->modem_lines().cts);

  ::close(master_);
  master_ = -1;
  EXPECT_FALSE(wire->modem_lines().dcd);
  EXPECT_TRUE(wire->hung_up());
  EXPECT_EQ(wire->send(bytes_of("lost")), 4u);  // dropped, never an error or a stall
}

TEST(TtyWireOpen, AMissingDeviceNamesItselfAndTheReason) {
  std::string error;
  EXPECT_FALSE(TtyWire::open("/dev/qpool-no-such-tty", error));
  EXPECT_EQ(error, "/dev/qpool-no-such-tty: No such file or directory");
}

TEST(TtyWireOpen, AFileThatIsNotATerminalIsRefused) {
  std::string error;
  EXPECT_FALSE(TtyWire::open("/dev/null", error));
  EXPECT_NE(error.find("/dev/null: not a terminal"), std::string::npos) << error;
}

TEST(StreamWire, ASocketCarriesBytesAndItsPeerClosingDropsTheCarrier) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  StreamWire wire(pair[0], pair[0], true);
  EXPECT_FALSE(wire.has_modem());
  EXPECT_EQ(wire.send(bytes_of("hello\r\n")), 7u);
  EXPECT_EQ(read_fd(pair[1], 7), "hello\r\n");
  ASSERT_EQ(::write(pair[1], "Y", 1), 1);
  EXPECT_EQ(receive_all(wire, 1), "Y");
  EXPECT_TRUE(wire.modem_lines().dcd);

  ::close(pair[1]);
  EXPECT_EQ(receive_all(wire, 1), "");
  EXPECT_FALSE(wire.modem_lines().dcd);
  // A write to the gone peer neither kills the door with SIGPIPE nor blocks it.
  EXPECT_EQ(wire.send(bytes_of("gone")), 4u);
}

TEST(StreamWire, AWriteToAPeerThatLeftIsAHangUpWithoutSigpipe) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  StreamWire wire(pair[0], pair[0], true);
  ::close(pair[1]);
  wire.send(bytes_of("x"));
  EXPECT_TRUE(wire.hung_up());
  EXPECT_FALSE(wire.modem_lines().dcd);
}

TEST(StreamWire, DroppingDtrClosesTheLineForThePeer) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  StreamWire wire(pair[0], pair[0], true);
  wire.set_dtr(false);
  EXPECT_FALSE(wire.modem_lines().dcd);
  EXPECT_TRUE(test::ends_within(pair[1], 3s));  // end of file at once
  ::close(pair[1]);
}

TEST(StreamWire, APipePairIsALineUntilItsWriterCloses) {
  int to_door[2];
  int from_door[2];
  ASSERT_EQ(pipe(to_door), 0);
  ASSERT_EQ(pipe(from_door), 0);
  {
    StreamWire wire(to_door[0], from_door[1], false);
    EXPECT_EQ(wire.send(bytes_of("screen")), 6u);
    EXPECT_EQ(read_fd(from_door[0], 6), "screen");
    std::uint8_t room[8];
    EXPECT_EQ(wire.receive(room), 0u);  // nothing yet, and no wait for it
    ASSERT_EQ(::write(to_door[1], "ab", 2), 2);
    EXPECT_EQ(receive_all(wire, 2), "ab");
    ::close(to_door[1]);
    EXPECT_EQ(receive_all(wire, 1), "");
    EXPECT_TRUE(wire.hung_up());
  }
  // Descriptors the wire did not own stay open for their owner.
  EXPECT_EQ(::write(from_door[1], "k", 1), 1);
  ::close(to_door[0]);
  ::close(from_door[0]);
  ::close(from_door[1]);
}

// A BBS that left standard input at /dev/null, or a caller's side that closed: the first read
// finds end of file, the carrier drops, and standard error says once which line gave out.
TEST(StreamWire, EndOfFileIsAHangUpThatStandardErrorNamesOnce) {
  struct Case {
    const char* name;
    bool standard_input;
  };
  for (const Case& k :
       {Case{"DevNullAsStandardInput", true}, Case{"PipeWhoseWriterClosed", false}}) {
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    int in = -1;
    int saved_stdin = -1;
    if (k.standard_input) {
      saved_stdin = ::dup(STDIN_FILENO);
      const int null = ::open("/dev/null", O_RDONLY);
      ASSERT_EQ(::dup2(null, STDIN_FILENO), STDIN_FILENO);
      ::close(null);
      in = STDIN_FILENO;
    } else {
      int to_door[2];
      ASSERT_EQ(pipe(to_door), 0);
      ::close(to_door[1]);
      in = to_door[0];
    }
    testing::internal::CaptureStderr();
    {
      StreamWire wire(in, out[1], false);
      std::uint8_t room[8];
      EXPECT_EQ(wire.receive(room), 0u) << k.name;
      EXPECT_EQ(wire.receive(room), 0u) << k.name;
      EXPECT_TRUE(wire.hung_up()) << k.name;
      EXPECT_FALSE(wire.modem_lines().dcd) << k.name;
    }
    const std::string said = testing::internal::GetCapturedStderr();
    const std::string line =
        k.standard_input ? "standard input" : "descriptor " + std::to_string(in);
    EXPECT_EQ(said, "qpool: the caller's line (" + line + ") gave end of file\n") << k.name;
    if (k.standard_input) {
      ::dup2(saved_stdin, STDIN_FILENO);
      ::close(saved_stdin);
    } else {
      ::close(in);
    }
    ::close(out[0]);
    ::close(out[1]);
  }
}

TEST(StreamWire, AFullPipeTakesWhatFitsAndNeverBlocks) {
  int from_door[2];
  int to_door[2];
  ASSERT_EQ(pipe(from_door), 0);
  ASSERT_EQ(pipe(to_door), 0);
  StreamWire wire(to_door[0], from_door[1], true);
  const std::vector<std::uint8_t> block(4096, 'x');
  std::size_t taken = 0;
  for (int i = 0; i < 1000; ++i) taken += wire.send(block);  // far more than a pipe holds
  EXPECT_GT(taken, 0u);
  EXPECT_LT(taken, 1000u * block.size());
  ::close(from_door[0]);
  ::close(to_door[1]);
}

}  // namespace
}  // namespace qpool::host
