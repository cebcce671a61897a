// Start-up: the time from fork() and exec() to the first byte a program sends on a socket pair
// that is its standard input and output, for the real door (its title, headless, `qpool DOOR.SYS
// PORT:F:1` on the demo pool) beside a trivial C++ program that writes one byte. The median of
// the runs, taken in turns. Then the trivial program's peak resident set (VmHWM, read while it
// waits for its input to end), the floor of the door's own, which qpool_screen_bench prints.
//
//   build/bench/qpool_start_bench [--runs N]
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "door_on_line.hpp"
#include "support/drop_file_text.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

struct Started {
  pid_t pid;
  int caller;
  double first_byte_ms;
};

// Starts `argv` in `dir` with one end of a socket pair as its standard input and output, and
// waits up to 10 s for its first byte.
Started start(const fs::path& dir, const std::vector<const char*>& argv) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) std::exit(1);
  const auto t0 = SteadyClock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    dup2(pair[1], STDIN_FILENO);
    dup2(pair[1], STDOUT_FILENO);
    if (chdir(dir.c_str()) != 0) _exit(127);
    execv(argv[0], const_cast<char* const*>(argv.data()));
    _exit(127);
  }
  ::close(pair[1]);
  pollfd p{pair[0], POLLIN, 0};
  char byte = 0;
  if (::poll(&p, 1, 10'000) != 1 || ::read(pair[0], &byte, 1) != 1) {
    std::fprintf(stderr, "%s sent nothing\n", argv[0]);
    std::exit(1);
  }
  const double ms = std::chrono::duration<double, std::milli>(SteadyClock::now() - t0).count();
  return {pid, pair[0], ms};
}

void end(const Started& s) {
  ::close(s.caller);  // the caller hangs up; the door ends as at a lost carrier
  waitpid(s.pid, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 30;
  if (argc == 3 && std::strcmp(argv[1], "--runs") == 0) {
    runs = std::atoi(argv[2]);
  } else if (argc != 1) {
    runs = 0;
  }
  if (runs < 1) {
    std::fprintf(stderr, "usage: %s [--runs N]\n", argv[0]);
    return 2;
  }
  const qpool::test::TempDir dir;
  fs::copy(fs::path(QPOOL_SOURCE_DIR) / "examples/demo-pool", dir.path);
  dir.write("DOOR.SYS", qpool::test::DoorSys::remote("COM1:", "DANA WHITLOCK").text());
  const std::vector<const char*> door = {QPOOL_BINARY, "DOOR.SYS", "PORT:F:1", nullptr};
  const std::vector<const char*> trivial = {QPOOL_TRIVIAL_PROGRAM, nullptr};

  std::vector<double> door_ms;
  std::vector<double> trivial_ms;
  std::uint64_t trivial_peak_kb = 0;
  for (int i = 0; i < runs; ++i) {
    const Started t = start(dir.path, trivial);
    trivial_ms.push_back(t.first_byte_ms);
    trivial_peak_kb = std::max(
        trivial_peak_kb,
        qpool::bench::proc_field(fs::path("/proc") / std::to_string(t.pid) / "status", "VmHWM"));
    end(t);
    const Started d = start(dir.path, door);
    door_ms.push_back(d.first_byte_ms);
    end(d);
  }
  const double trivial_median = qpool::bench::percentile(trivial_ms, 50);
  const double door_median = qpool::bench::percentile(door_ms, 50);
  std::printf(
      "exec to the first byte, median of %d: door %.3f ms, trivial C++ program %.3f ms, "
      "difference %.3f ms\n",
      runs, door_median, trivial_median, door_median - trivial_median);
  std::printf("peak resident set of the trivial C++ program: %llu kB\n",
              static_cast<unsigned long long>(trivial_peak_kb));
  return 0;
}
