/*
 * Runs the door as a child process and plays its caller over a socket pair. The constructor fills
 * the scratch directory before it forks, since the child starts inside it. Afterwards type() and
 * wait_for() work on the caller's end, and wait_for() gathers what it reads in output_ until
 * take() empties it. The destructor hangs up first, then reaps the child.
 */
#include "door_on_line.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "support/drop_file_text.hpp"

namespace qpool::bench {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

DoorOnLine::DoorOnLine() {
  fs::copy(fs::path(QPOOL_SOURCE_DIR) / "examples/demo-pool", dir_.path);
  dir_.write("DOOR.SYS", test::DoorSys::remote("COM1:", "DANA WHITLOCK").text());
  int pair[2];
  // Close-on-exec drops both original descriptors in the door, while the dup2 copies on 0 and 1
  // stay open. A caller's end left open there would hide the hang-up from the door.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    throw std::runtime_error("socketpair failed");
  }
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    setsid();
    dup2(pair[1], STDIN_FILENO);
    dup2(pair[1], STDOUT_FILENO);
    if (chdir(dir_.path.c_str()) != 0) _exit(127);
    execl(QPOOL_BINARY, QPOOL_BINARY, "DOOR.SYS", "PORT:F:1", static_cast<char*>(nullptr));
    _exit(127);
  }
  ::close(pair[1]);
  caller_ = pair[0];
}

DoorOnLine::~DoorOnLine() {
  ::close(caller_);
  const auto deadline = SteadyClock::now() + std::chrono::seconds(10);
  int status = 0;
  // WNOHANG gives 0 while the child still runs; the wait after SIGKILL may block, and leaves no
  // zombie.
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (SteadyClock::now() >= deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      break;
    }
    usleep(10'000);
  }
}

void DoorOnLine::type(std::string_view keys) const {
  [[maybe_unused]] const ssize_t n = ::send(caller_, keys.data(), keys.size(), MSG_NOSIGNAL);
}

bool DoorOnLine::wait_for(std::string_view text, std::chrono::milliseconds timeout) {
  const auto deadline = SteadyClock::now() + timeout;
  // Searches before reading, so text already gathered succeeds at once, even with no time left.
  while (output_.find(text) == std::string::npos) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
    if (left.count() <= 0) return false;
    pollfd p{caller_, POLLIN, 0};
    // A timeout or an interrupted poll goes back to the deadline check.
    if (::poll(&p, 1, static_cast<int>(left.count())) != 1) continue;
    char buffer[65536];
    const ssize_t n = ::read(caller_, buffer, sizeof buffer);
    if (n <= 0) return false;
    output_.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

std::uint64_t DoorOnLine::cpu_ns() const {
  std::uint64_t total = 0;
  const fs::path tasks = fs::path("/proc") / std::to_string(pid_) / "task";
  std::error_code ec;
  for (const auto& task : fs::directory_iterator(tasks, ec)) {
    std::ifstream in(task.path() / "schedstat");
    std::uint64_t on_cpu = 0;
    // A thread that ends before its file is read adds nothing.
    if (in >> on_cpu) total += on_cpu;
  }
  return total;
}

double percentile(std::vector<double>& samples, double p) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  // The rank rounds down without interpolating: 600 samples at p = 99 give 593.01, so index 593.
  const auto rank = static_cast<std::size_t>(p / 100.0 * static_cast<double>(samples.size() - 1));
  return samples[rank];
}

}  // namespace qpool::bench
