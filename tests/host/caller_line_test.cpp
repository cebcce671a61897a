// What a handed-over descriptor is: only a stream socket or a terminal that was open when the
// door started is a caller's line.
#include "host/caller_line.hpp"

#include <fcntl.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace qpool::host {
namespace {

using Handle = LineFacts::Handle;

TEST(HandleKind, OnlyAStreamSocketOrATerminalOpenAtStartIsALine) {
  int stream[2];
  int datagram[2];
  int pipe_ends[2];
  int master = -1;
  int slave = -1;
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, stream), 0);
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_DGRAM, 0, datagram), 0);
  ASSERT_EQ(pipe(pipe_ends), 0);
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  const int file = ::open("/dev/null", O_RDONLY);
  std::vector<int> open_at_start = {stream[0], datagram[0], pipe_ends[0], slave, file};
  std::sort(open_at_start.begin(), open_at_start.end());

  EXPECT_EQ(handle_kind(stream[0], open_at_start), Handle::SOCKET);
  EXPECT_EQ(handle_kind(slave, open_at_start), Handle::TERMINAL);
  EXPECT_EQ(handle_kind(datagram[0], open_at_start), Handle::OTHER);
  EXPECT_EQ(handle_kind(pipe_ends[0], open_at_start), Handle::OTHER);
  EXPECT_EQ(handle_kind(file, open_at_start), Handle::OTHER);
  // Open now but not at start (one of the door's own), or not open at all.
  EXPECT_EQ(handle_kind(stream[1], open_at_start), Handle::NOT_OPEN);
  EXPECT_EQ(handle_kind(4000, open_at_start), Handle::NOT_OPEN);
  EXPECT_EQ(handle_kind(-1, open_at_start), Handle::NOT_OPEN);

  for (int fd : {stream[0], stream[1], datagram[0], datagram[1], pipe_ends[0], pipe_ends[1], master,
                 slave, file}) {
    ::close(fd);
  }
}

}  // namespace
}  // namespace qpool::host
