#pragma once
// Waiting for a child process of a test with a deadline: a child that hangs is killed and the
// test fails, rather than waiting until ctest's own limit.
#include <sys/types.h>

#include <chrono>
#include <optional>

namespace qpool::test {

// The wait status of `pid` once it ends (or stops, with `options` WUNTRACED), or nothing when it
// had not within `within` (it is then killed with SIGKILL and reaped).
std::optional<int> wait_status_within(pid_t pid, std::chrono::milliseconds within, int options = 0);

// The exit code of `pid`, or -1 when it did not exit by itself within `within`.
int exit_code_within(pid_t pid, std::chrono::milliseconds within);

}  // namespace qpool::test
