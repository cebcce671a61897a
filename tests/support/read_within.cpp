/*
 * Reads a descriptor against a fixed deadline and turns the outcome into test assertions. The
 * deadline is set once per read, and poll() gets only what is left of it on each round, not the
 * full time anew. Both assertions rest on that one read and word their failures from its result
 * record, so a failing test shows the bytes that did arrive.
 */
#include "support/read_within.hpp"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace qpool::test {

std::chrono::milliseconds Deadline::left() const {
  const auto left = end_ - std::chrono::steady_clock::now();
  // Rounded up, because poll() counts whole milliseconds: 0.4 ms left becomes 1, where cutting it
  // off would give 0 and end the wait early.
  return std::max(std::chrono::milliseconds(0), std::chrono::ceil<std::chrono::milliseconds>(left));
}

Received read_within(int fd, std::chrono::milliseconds within, std::size_t want) {
  Received got;
  const Deadline deadline(within);
  char buffer[8192];
  // When `want` bytes have come, the loop ends with no flag set: neither ended, timed_out nor
  // error.
  while (got.bytes.size() < want) {
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(deadline.left().count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) {
      got.error = errno;
      return got;
    }
    if (ready == 0) {
      got.timed_out = true;
      return got;
    }
    // poll() said the descriptor is ready, so even a blocking one does not wait here.
    const std::size_t room = std::min(sizeof buffer, want - got.bytes.size());
    const ssize_t n = ::read(fd, buffer, room);
    if (n > 0) {
      got.bytes.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno == EIO) {
      got.ended = true;
      return got;
    } else if (errno != EINTR && errno != EAGAIN) {
      // EINTR and EAGAIN fall through to another round under the same deadline.
      got.error = errno;
      return got;
    }
  }
  return got;
}

namespace {

std::string described(const Received& got) {
  std::string how = got.timed_out ? "nothing more came before the deadline"
                    : got.ended   ? "the line ended"
                                  : std::string("read failed: ") + std::strerror(got.error);
  return how + " after " + std::to_string(got.bytes.size()) + " bytes: \"" + got.bytes + "\"";
}

}  // namespace

::testing::AssertionResult ends_within(int fd, std::chrono::milliseconds within) {
  const Received got = read_within(fd, within);
  // Bytes that come before the end fail this too, even when the line did end in time.
  if (got.ended && got.bytes.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "expected the end of the line at once; " << described(got);
}

::testing::AssertionResult reads_within(int fd, std::string_view expected,
                                        std::chrono::milliseconds within) {
  // Asking for just the expected length lets a match return at once instead of waiting out the
  // deadline.
  Received got = read_within(fd, within, expected.size());
  if (got.bytes == expected) {
    // Whatever follows at once is more than was expected.
    const Received more = read_within(fd, 20ms, 1);
    if (more.bytes.empty()) return ::testing::AssertionSuccess();
    got.bytes += more.bytes;
  }
  return ::testing::AssertionFailure() << "expected \"" << expected << "\"; " << described(got);
}

}  // namespace qpool::test
