/*
 * Polls for a child's end instead of blocking on it, so that the wait can be given up at a
 * deadline, and turns the wait status into an exit code.
 */
#include "support/child_wait.hpp"

#include <errno.h>
#include <signal.h>
#include <sys/wait.h>

#include <thread>

namespace qpool::test {

std::optional<int> wait_status_within(pid_t pid, std::chrono::milliseconds within, int options) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    int status = 0;
    const pid_t ended = waitpid(pid, &status, WNOHANG | options);
    if (ended == pid) return status;
    if (ended < 0 && errno != EINTR) return std::nullopt;  // not our child, or reaped already
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(pause);
    // The pauses run 1, 2, 4, 8, 16 and then 20 ms, so a quick child is noticed at once.
    pause = std::min(pause * 2, std::chrono::milliseconds(20));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return std::nullopt;
}

int exit_code_within(pid_t pid, std::chrono::milliseconds within) {
  const std::optional<int> status = wait_status_within(pid, within);
  // A child ended by a signal gives -1 too.
  return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

}  // namespace qpool::test
