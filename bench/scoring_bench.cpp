// What scoring a period costs against the floor of the machine: a plain read of every player file
// once (open, read, close). A pool of N players of 15 games is made in a temporary folder; each
// case then runs in a process of its own (this program started again), so that its peak memory is
// its own and the sizes can be set side by side to show that memory stays flat. The cache is warm
// for every case: each process reads every player file once before it measures. Prints the median
// of a few runs of each case, one line a case:
//
//   build/bench/qpool_scoring_bench [--players N] [--runs R]
//   scoring typical players=65535 seconds=0.21 floor=0.16 ratio=1.31 peak_rss_kb=3400
//
// "typical" scores picks that spread (few players tie for the best); "all-tied" has every player
// tie, so that every player gets a record. Both run the whole update but POOL.CFG: the scoring,
// the records and the result line.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "pool/pool_files.hpp"
#include "support/sim_door.hpp"

namespace {

namespace fs = std::filesystem;

struct Options {
  unsigned players = 65535;
  int runs = 5;
};

[[noreturn]] void usage(const char* program) {
  std::fprintf(stderr, "usage: %s [--players N] [--runs R]\n", program);
  std::exit(2);
}

Options read_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; i += 2) {
    if (i + 1 >= argc) usage(argv[0]);
    const long value = std::atol(argv[i + 1]);
    if (std::strcmp(argv[i], "--players") == 0 && value >= 1 && value <= 65535) {
      options.players = static_cast<unsigned>(value);
    } else if (std::strcmp(argv[i], "--runs") == 0 && value >= 1 && value <= 99) {
      options.runs = static_cast<int>(value);
    } else {
      usage(argv[0]);
    }
  }
  return options;
}

void write_file(const fs::path& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    std::perror(path.c_str());
    std::exit(1);
  }
  ::close(fd);
}

// 15 marks from a number, so that scores spread and few players tie for the best.
std::string marks_of(unsigned n) {
  std::string marks;
  for (int k = 0; k < 15; ++k, n = n * 1103515245u + 12345u) marks += "12T"[(n >> 16) % 3];
  return marks;
}

// The same picks for everybody in period 1, picks that spread in period 2.
void make_pool(const fs::path& dir, unsigned players) {
  std::string schedule = "WEEK\r\n";
  for (int k = 1; k <= 15; ++k) schedule += "VISITORS " + std::to_string(k) + ",HOME\r\n";
  for (const char* name : {"1.DAT", "2.DAT", "3.DAT"}) write_file(dir / name, schedule);
  for (unsigned n = 0; n < players; ++n) {
    write_file(dir / (std::to_string(n) + ".usr"), "PLAYER NUMBER " + std::to_string(n) + "\r\n1-" +
                                                       marks_of(1) + "\r\n2-" + marks_of(n) +
                                                       "\r\n");
  }
}

// Each player file of `dir` opened, read and closed once, in number order, as plainly as the
// system allows: the floor of any scan of them.
void read_every_player_file(const fs::path& dir) {
  const int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  char buffer[65536];
  for (unsigned n = 0;; ++n) {
    const int fd = ::openat(dir_fd, (std::to_string(n) + ".usr").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) break;
    while (::read(fd, buffer, sizeof buffer) == static_cast<ssize_t>(sizeof buffer)) {
    }
    ::close(fd);
  }
  ::close(dir_fd);
}

// The update of `period` with `result_line`, as the results update runs it up to POOL.CFG.
void score_period(const fs::path& dir, int period, const std::string& result_line) {
  qpool::test::SimDoor sim;
  qpool::Session s(sim.door, dir);
  s.config.current_period = static_cast<std::int16_t>(period);
  s.config.period_text = std::to_string(period) + "\n";
  qpool::TEAMLOAD(s);
  s.result_line = result_line;
  qpool::BEST_SCORE(s);
  qpool::unlock_pool(s);
}

// One case in this process: prints the seconds it took.
int measure(const std::string& name, const fs::path& dir) {
  read_every_player_file(dir);  // a warm cache for every case
  const auto start = std::chrono::steady_clock::now();
  if (name == "floor") {
    read_every_player_file(dir);
  } else if (name == "typical") {
    score_period(dir, 2, "2-" + marks_of(12345) + "\n");
  } else if (name == "all-tied") {
    score_period(dir, 1, "1-" + marks_of(1) + "\n");
  } else {
    return 2;
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::printf("%.6f\n", took.count());
  return 0;
}

struct Run {
  double seconds = 0;
  long peak_rss_kb = 0;
};

// The case `name` run by this program started again. The pool's results files are put back
// first as they stood before the update, a season under way (one period scored, as the door
// spells its files), so that every run scores the same pool.
Run run_case(const std::string& name, const fs::path& dir) {
  std::error_code ec;
  fs::remove(dir / "qpool.jnl", ec);
  write_file(dir / "win.fil", "0-" + marks_of(7) + "\r\n");
  write_file(dir / "top_pick.fil", "PLAYER NUMBER 7,0,15,100\r\n");
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) std::exit(1);
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::execl("/proc/self/exe", "qpool_scoring_bench", "--measure", name.c_str(), dir.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  char text[64] = {};
  std::size_t got = 0;
  for (ssize_t n;
       got + 1 < sizeof text && (n = ::read(out[0], text + got, sizeof text - 1 - got)) > 0;) {
    got += static_cast<std::size_t>(n);
  }
  ::close(out[0]);
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || got == 0) {
    std::fprintf(stderr, "the %s case failed\n", name.c_str());
    std::exit(1);
  }
  return {std::strtod(text, nullptr), usage.ru_maxrss};
}

// The median run of `runs` by seconds, with the highest peak memory of them.
Run median_of(const std::string& name, const fs::path& dir, int runs) {
  std::vector<Run> all;
  for (int i = 0; i < runs; ++i) all.push_back(run_case(name, dir));
  std::sort(all.begin(), all.end(),
            [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
  Run median = all[all.size() / 2];
  for (const Run& run : all) median.peak_rss_kb = std::max(median.peak_rss_kb, run.peak_rss_kb);
  return median;
}

void measure_size(unsigned players, int runs) {
  std::string pattern = (fs::temp_directory_path() / "qpool-scoring-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::exit(1);
  }
  const fs::path dir = pattern;
  make_pool(dir, players);
  const Run floor = median_of("floor", dir, runs);
  std::printf("scoring floor players=%u seconds=%.3f peak_rss_kb=%ld\n", players, floor.seconds,
              floor.peak_rss_kb);
  for (const char* name : {"typical", "all-tied"}) {
    const Run run = median_of(name, dir, runs);
    std::printf("scoring %s players=%u seconds=%.3f floor=%.3f ratio=%.2f peak_rss_kb=%ld\n", name,
                players, run.seconds, floor.seconds, run.seconds / floor.seconds, run.peak_rss_kb);
  }
  std::fflush(stdout);
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--measure") == 0) return measure(argv[2], argv[3]);
  const Options options = read_options(argc, argv);
  // A small pool beside the large one: the peak memory of the two shows whether it grows with
  // the number of players.
  std::vector<unsigned> sizes{std::min(1000u, options.players)};
  if (options.players != sizes[0]) sizes.push_back(options.players);
  for (unsigned players : sizes) measure_size(players, options.runs);
  return 0;
}
