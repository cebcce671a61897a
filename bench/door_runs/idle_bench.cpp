// The CPU an idle door costs: N real doors on socket lines (or on pseudo-terminals named as COM1,
// the UART path) wait at the main menu, and their CPU
// time (the kernel's own count, summed over each door's threads) is read at the start and the end
// of a window of S seconds. Prints each door's figure and the total against one core.
//
//   build/bench/qpool_idle_bench --doors 64 --seconds 60 [--line socket|pty]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "door_on_line.hpp"

namespace {

using namespace std::chrono_literals;

struct Options {
  int doors = 1;
  int seconds = 60;
  qpool::bench::Line line = qpool::bench::Line::SOCKET;
};

Options read_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--doors") == 0) {
      options.doors = std::atoi(argv[i + 1]);
    } else if (std::strcmp(argv[i], "--seconds") == 0) {
      options.seconds = std::atoi(argv[i + 1]);
    } else if (std::strcmp(argv[i], "--line") == 0 && std::strcmp(argv[i + 1], "socket") == 0) {
      options.line = qpool::bench::Line::SOCKET;
    } else if (std::strcmp(argv[i], "--line") == 0 && std::strcmp(argv[i + 1], "pty") == 0) {
      options.line = qpool::bench::Line::PTY_DEVICE;
    } else {
      std::fprintf(stderr, "usage: %s [--doors N] [--seconds S] [--line socket|pty]\n", argv[0]);
      std::exit(2);
    }
  }
  if (options.doors < 1 || options.seconds < 1) {
    std::fprintf(stderr, "--doors and --seconds take a number of at least 1\n");
    std::exit(2);
  }
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = read_options(argc, argv);
  std::vector<std::unique_ptr<qpool::bench::DoorOnLine>> doors;
  qpool::bench::DoorRunOptions door_options;
  door_options.line = options.line;
  for (int i = 0; i < options.doors; ++i) {
    doors.push_back(std::make_unique<qpool::bench::DoorOnLine>(door_options));
  }
  for (auto& door : doors) {
    if (!door->wait_for("M A I N", 60s)) {
      std::fprintf(stderr, "door %d never showed the main menu\n", static_cast<int>(door->pid()));
      return 1;
    }
  }
  std::this_thread::sleep_for(1s);  // the menu's last output and its first wait are behind them
  std::vector<std::uint64_t> before;
  for (const auto& door : doors) before.push_back(door->cpu_ns());
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(options.seconds));
  const double window_s =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  double total_ms = 0;
  double worst_ms_per_s = 0;
  std::printf("%8s %12s %12s\n", "pid", "cpu ms", "ms per s");
  for (std::size_t i = 0; i < doors.size(); ++i) {
    const double ms = static_cast<double>(doors[i]->cpu_ns() - before[i]) / 1e6;
    total_ms += ms;
    worst_ms_per_s = std::max(worst_ms_per_s, ms / window_s);
    std::printf("%8d %12.3f %12.4f\n", static_cast<int>(doors[i]->pid()), ms, ms / window_s);
  }
  const double core_percent = total_ms / window_s / 10.0;  // 1000 ms per second is one core
  std::printf(
      "%d doors (%s) idle at the main menu for %.1f s: %.4f ms of CPU per second each on "
      "average, %.4f at most; together %.3f%% of one core\n",
      options.doors, options.line == qpool::bench::Line::SOCKET ? "socket" : "pty as COM1",
      window_s, total_ms / window_s / options.doors, worst_ms_per_s, core_percent);
  return 0;
}
