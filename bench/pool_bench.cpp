// The pool's scans at the sizes a large board reaches: scoring a 15-game period (both scans of
// the player files and the result line) and the look-up of a caller who is the last of many.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "pool/pool_files.hpp"
#include "support/sim_door.hpp"

namespace qpool {
namespace {

namespace fs = std::filesystem;

void write_file(const fs::path& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    std::abort();
  }
  ::close(fd);
}

// 15 marks from a player's number, so that scores spread and few players tie for the best.
std::string marks_of(unsigned n) {
  std::string marks;
  for (int k = 0; k < 15; ++k, n = n * 1103515245u + 12345u) marks += "12T"[(n >> 16) % 3];
  return marks;
}

// A pool of `players` players, each with picks for periods 1 to 3 (the same picks for everybody
// in period 1, different ones in periods 2 and 3); made once per size.
struct Pools {
  ~Pools() {
    std::error_code ec;
    for (const auto& [players, dir] : dirs) fs::remove_all(dir, ec);
  }
  std::map<unsigned, fs::path> dirs;
};

const fs::path& pool_of(unsigned players) {
  static Pools pools;
  auto& dir = pools.dirs[players];
  if (!dir.empty()) return dir;
  std::string pattern = (fs::temp_directory_path() / "qpool-bench-XXXXXX").string();
  dir = mkdtemp(pattern.data());
  std::string schedule = "WEEK 2\r\n";
  for (int k = 1; k <= 15; ++k) schedule += "VISITORS " + std::to_string(k) + ",HOME\r\n";
  write_file(dir / "1.DAT", schedule);
  write_file(dir / "2.DAT", schedule);
  for (unsigned n = 0; n < players; ++n) {
    write_file(dir / (std::to_string(n) + ".usr"), "PLAYER NUMBER " + std::to_string(n) + "\r\n1-" +
                                                       marks_of(1) + "\r\n2-" + marks_of(n) +
                                                       "\r\n3-" + marks_of(n + 3) + "\r\n");
  }
  return dir;
}

struct BenchSession {
  explicit BenchSession(const fs::path& dir) : s(sim.door, dir) {}
  test::SimDoor sim;
  Session s;
};

long max_rss_kb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// BEST_SCORE runs the whole update but POOL.CFG: both scans, the records and the result line.
// A repeated run of one period replaces what the run before wrote, so every iteration is alike.
void BM_ScorePeriod(benchmark::State& state) {
  const auto players = static_cast<unsigned>(state.range(0));
  BenchSession b(pool_of(players));
  b.s.config.current_period = 2;
  TEAMLOAD(b.s);
  b.s.result_line = "2-" + marks_of(12345) + "\n";
  for (auto _ : state) {
    BEST_SCORE(b.s);
    unlock_pool(b.s);
  }
  state.counters["best"] = b.s.best_correct;
  state.counters["max_rss_kb"] = static_cast<double>(max_rss_kb());
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * players);
}
BENCHMARK(BM_ScorePeriod)->Arg(1000)->Arg(10000)->Arg(65535)->Unit(benchmark::kMillisecond);

// The worst case: every player ties for the best count, too many to remember, so the record scan
// goes over every file again and writes a record for each player.
void BM_ScorePeriodAllTied(benchmark::State& state) {
  const auto players = static_cast<unsigned>(state.range(0));
  BenchSession b(pool_of(players));
  b.s.config.current_period = 1;
  b.s.config.period_text = "1\n";
  TEAMLOAD(b.s);
  b.s.result_line = "1-" + marks_of(1) + "\n";
  for (auto _ : state) {
    BEST_SCORE(b.s);
    unlock_pool(b.s);
  }
  std::ifstream records(b.s.dir / "top_pick.fil");
  state.counters["records"] = static_cast<double>(
      std::count(std::istreambuf_iterator<char>(records), std::istreambuf_iterator<char>(), '\n'));
  state.counters["max_rss_kb"] = static_cast<double>(max_rss_kb());
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * players);
}
BENCHMARK(BM_ScorePeriodAllTied)->Arg(65535)->Unit(benchmark::kMillisecond);

void BM_FindLastOfTenThousand(benchmark::State& state) {
  BenchSession b(pool_of(10000));
  b.s.config.current_period = 2;
  b.sim.door.caller.user_name = "player number 9999";
  for (auto _ : state) {
    b.s.player = PlayerState{};
    IS_PLAYER_NEW(b.s);
    if (b.s.player.OLDUSER != "9999.usr" || b.s.player.has_picks != 'Y') std::abort();
  }
}
BENCHMARK(BM_FindLastOfTenThousand)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qpool
