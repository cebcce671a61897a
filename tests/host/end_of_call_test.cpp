// The end of a call on a socket line: what the door had not sent yet can be thrown away without
// cutting a control sequence in two, and the line is closed with an end of file, not a reset that
// would throw away the closing message still on its way.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "host/buffered_wire.hpp"
#include "host/line_wire.hpp"
#include "support/read_within.hpp"
#include "support/telnet_relay.hpp"

namespace qpool::host {
namespace {

using namespace std::chrono_literals;

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// A line that takes `room` bytes and then nothing until it is given more; what it took goes to
// `sent`, which outlives it.
class NarrowLine : public LineWire {
 public:
  explicit NarrowLine(std::string& sent_to) : sent(sent_to) {}
  std::size_t send(std::span<const std::uint8_t> bytes) override {
    const std::size_t n = std::min(room, bytes.size());
    sent.append(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    room -= n;
    return n;
  }
  std::size_t receive(std::span<std::uint8_t>) override { return 0; }
  pc::ModemLines modem_lines() override {
    return {.cts = true, .dsr = true, .ri = false, .dcd = true};
  }
  void set_dtr(bool) override {}
  void set_rts(bool) override {}
  int wait_fd() const override { return -1; }
  int send_fd() const override { return -1; }
  bool hang_up_wakes() const override { return true; }
  bool hung_up() const override { return false; }
  void hang_up() override {}

  std::size_t room = 0;
  std::string& sent;
};

TEST(EndOfCall, APurgeKeepsTheRestOfTheSequenceTheLineIsInAndDropsTheRest) {
  struct Case {
    std::size_t taken;  // of the screen below, before the line stopped taking more
    std::string kept;   // what is left to send after the purge
  };
  const std::string screen =
      "ABC\x1b[1;33mDEF\x1b"
      "7GH";
  const Case cases[] = {
      {3, ""},        // between sequences: nothing is kept
      {4, "[1;33m"},  // just after ESC
      {7, "33m"},     // inside the parameters
      {10, ""},       // after the final byte
      {14, "7"},      // after a lone ESC: its one byte
  };
  for (const Case& c : cases) {
    HostClock clock;
    std::string sent;
    {
      auto narrow = std::make_unique<NarrowLine>(sent);
      NarrowLine& line = *narrow;
      line.room = c.taken;
      BufferedWire wire(clock, std::move(narrow));
      wire.send(bytes_of(screen));
      wire.flush();
      ASSERT_EQ(sent, screen.substr(0, c.taken)) << c.taken;
      wire.purge_unsent();
      wire.send(bytes_of("\r\nBYE"));  // the closing message, which now has room
      line.room = 100;                 // and the line takes more: the wire's last output leaves
    }
    EXPECT_EQ(sent, screen.substr(0, c.taken) + c.kept + "\r\nBYE") << c.taken;
  }
}

// The caller typed ahead and the door never read it: the BBS at the socket's other end still gets
// everything the door sent, then an end of file.
TEST(EndOfCall, ASocketToTheBbsIsClosedWithAnEndOfFileThoughKeysWereLeftUnread) {
  int bbs = -1;
  int door = -1;
  ASSERT_TRUE(test::loopback_pair(bbs, door));
  const std::string keys(2000, 'i');
  ASSERT_EQ(::send(bbs, keys.data(), keys.size(), 0), static_cast<ssize_t>(keys.size()));
  {
    StreamWire wire(door, door, true);
    ASSERT_EQ(wire.send(bytes_of("GOODBYE")), 7u);
  }
  const test::Received got = test::read_within(bbs, 3s);
  EXPECT_TRUE(got.ended) << "no end of file: "
                         << (got.timed_out ? "none within 3 s" : std::strerror(got.error));
  EXPECT_EQ(got.bytes, "GOODBYE");
  ::close(bbs);
}

}  // namespace
}  // namespace qpool::host
