#pragma once
// Reads of a pipe, a pty or a socket that never outlast their deadline: a test whose other side
// stops sending fails with what it had read by then, rather than hanging until ctest kills it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qpool::test {

using namespace std::chrono_literals;

// What a bounded read brought, and why it stopped.
struct Received {
  std::string bytes;
  bool ended = false;      // end of file, or a pty whose other side has gone (EIO)
  bool timed_out = false;  // the deadline came before `want` bytes or the end
  int error = 0;           // errno of a read that failed otherwise
};

// Reads `fd` (blocking or not) until `want` bytes came, the end of the file, an error, or
// `within` has passed. Never reads more than `want` bytes.
Received read_within(int fd, std::chrono::milliseconds within, std::size_t want = SIZE_MAX);

// Passes when `fd` comes to its end within `within` with nothing more to read; the failure says
// what arrived meanwhile.
::testing::AssertionResult ends_within(int fd, std::chrono::milliseconds within);

// Passes when `expected`, and nothing else, arrives within `within`; the failure shows what did.
::testing::AssertionResult reads_within(int fd, std::string_view expected,
                                        std::chrono::milliseconds within);

// A deadline for a loop that waits on something outside the test's thread.
class Deadline {
 public:
  explicit Deadline(std::chrono::milliseconds within)
      : end_(std::chrono::steady_clock::now() + within) {}
  bool passed() const { return std::chrono::steady_clock::now() >= end_; }
  // What is left of it, never below zero.
  std::chrono::milliseconds left() const;

 private:
  std::chrono::steady_clock::time_point end_;
};

}  // namespace qpool::test
