// What the pool-play screens cost on the simulated machine: the time from the caller's key to the
// screen drawn (with the pool files read), and the bytes the caller receives for it. The machine's
// clock moves only by the pauses, so what is timed is the door's own work.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "disk/text_file.hpp"
#include "play/make_selections.hpp"
#include "play/pickmasters.hpp"
#include "play/results_update.hpp"
#include "play/review.hpp"
#include "play/top_picks.hpp"
#include "pool/program_end.hpp"
#include "support/sim_door.hpp"

namespace qpool {
namespace {

namespace fs = std::filesystem;

class Pool {
 public:
  Pool() {
    std::string pattern = (fs::temp_directory_path() / "qpool-bench-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
    std::string games = "Week of October 4\n";
    std::string picks = "5-", results = "4-";
    for (int k = 1; k <= 15; ++k) {
      games += "VISITORS " + std::to_string(k) + ",HOME SIDE " + std::to_string(k) + "\n";
      picks += "12T"[k % 3];
      results += "1U2T"[k % 4];
    }
    write("5.DAT", games);
    write("4.DAT", games);
    write("0.usr", "JO SMITH\n4-" + picks.substr(2) + "\n" + picks + "\n");
    write("WIN.FIL", results + "\n");
    std::string records;
    for (int i = 1; i <= 17; ++i)
      records += "PLAYER NUMBER " + std::to_string(i) + "," + std::to_string(i) + ",14,93\n";
    write("TOP_PICK.FIL", records);
  }
  ~Pool() { fs::remove_all(dir_); }
  const fs::path& dir() const { return dir_; }

 private:
  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name, std::ios::binary) << disk::to_dos_text(text);
  }
  fs::path dir_;
};

// One caller in the pool: a fresh machine, the session of a known player in period 5.
struct Caller {
  explicit Caller(const Pool& pool) : line(sim.open_remote()), s(sim.door, pool.dir()) {
    s.config = PoolConfig{"U\n", "5\n", "PAT UPDATER\n", "F\n", 5, false};
    s.player.OLDUSER = "0.usr";
    s.player.player_is_new = 'N';
  }
  test::SimDoor sim;
  sim::SimFossil& line;
  Session s;
};

// The bytes of each screen: what was sent from one clear of the screen to the next.
void count_screens(benchmark::State& state, const std::string& sent) {
  std::size_t start = 0;
  for (int n = 1; start < sent.size(); ++n) {
    const std::size_t next = sent.find("\x1b[2J", start + 1);
    const std::size_t end = next == std::string::npos ? sent.size() : next;
    state.counters["screen" + std::to_string(n)] = static_cast<double>(end - start);
    start = end;
  }
}

// Times `feature` with `keys` waiting; the counters are what the caller received, in all and by
// screen.
void measure(benchmark::State& state, const std::string& keys,
             const std::function<void(Session&)>& feature) {
  Pool pool;
  std::size_t bytes = 0;
  std::string sent;
  for (auto _ : state) {
    state.PauseTiming();
    auto caller = std::make_unique<Caller>(pool);
    caller->line.type(keys);
    state.ResumeTiming();
    try {
      feature(caller->s);
    } catch (const ProgramEnd&) {
    }
    state.PauseTiming();
    bytes = caller->line.sent.size();
    sent = std::move(caller->line.sent);
    caller.reset();
    state.ResumeTiming();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  count_screens(state, sent);
}

void MakeSelectionsScreen(benchmark::State& state) {
  measure(state, "Q", [](Session& s) { MAKE_SELECTIONS(s); });
}
void MakeSelectionsAllPicks(benchmark::State& state) {
  measure(state, "121212121212121Y", [](Session& s) { MAKE_SELECTIONS(s); });
}
void ResultsUpdateScreenAndQuit(benchmark::State& state) {
  measure(state, "Q", [](Session& s) { UPDATE_RESULTS(s); });
}
void ReviewScreen(benchmark::State& state) {
  measure(state, "4\r ", [](Session& s) { REVIEW_PERIOD(s); });
}
void TopPicksTwoPages(benchmark::State& state) {
  measure(state, "  ", [](Session& s) { TOP_SCORE(s); });
}
void PickmastersTwoPages(benchmark::State& state) {
  measure(state, "  ", [](Session& s) { SHOW_PICKMASTERS(s); });
}

BENCHMARK(MakeSelectionsScreen);
BENCHMARK(MakeSelectionsAllPicks);
BENCHMARK(ResultsUpdateScreenAndQuit);
BENCHMARK(ReviewScreen);
BENCHMARK(TopPicksTwoPages);
BENCHMARK(PickmastersTwoPages);

}  // namespace
}  // namespace qpool
