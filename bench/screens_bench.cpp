// What each fixed screen costs to draw on the simulated machine, and how many bytes it sends to
// the caller. Pauses move the simulated clock only, so the times are the door's own work: the
// output operations, the local screen and the FOSSIL line.
#include <cstdint>
#include <functional>
#include <string>

#include <benchmark/benchmark.h>

#include "game/instructions.hpp"
#include "game/menu.hpp"
#include "game/screens.hpp"
#include "play/farewell.hpp"
#include "pool/program_end.hpp"
#include "support/sim_door.hpp"

namespace qpool {
namespace {

// A caller with or without colour at the door; the screens run on it again and again.
struct Caller {
  explicit Caller(bool colour) : fossil(sim.open_remote(colour)), session(sim.door) {
    session.bbs_name = "THE NIGHT OWL BBS\n";
    session.game_title = "THE QUORVANDALE FOOTBALL POOL\n";
    session.config.status_line = "U\n";
    sim.machine.clock().set_idle_limit_ms(UINT64_MAX);  // the pauses add up over the iterations
    // The menu's key loop ends the call at its first poll: the draw alone is measured.
    sim.door.set_time_check([this] {
      if (end_at_poll) sim.door.state().call_ended = 1;
    });
  }

  void run(const std::function<void(Session&)>& screen) {
    fossil.sent.clear();
    sim.door.state().call_ended = 0;
    try {
      screen(session);
    } catch (const ProgramEnd&) {
    }
  }

  test::SimDoor sim;
  sim::SimFossil& fossil;
  Session session;
  bool end_at_poll = false;
};

void measure(benchmark::State& state, bool colour, const std::function<void(Caller&)>& prepare,
             const std::function<void(Session&)>& screen) {
  Caller caller(colour);
  std::size_t bytes = 0;
  for (auto _ : state) {
    prepare(caller);
    caller.run(screen);
    bytes = caller.fossil.sent.size();
  }
  state.counters["bytes_sent"] = static_cast<double>(bytes);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void nothing(Caller&) {}

void BM_Title(benchmark::State& state) { measure(state, true, nothing, SHOW_TITLE); }

void BM_Version(benchmark::State& state, char sport) {
  measure(
      state, true,
      [sport](Caller& c) { c.session.config.sport_line = std::string(1, sport) + "\n"; },
      SHOW_VERSION);
}

void BM_MainMenu(benchmark::State& state, bool colour) {
  measure(
      state, colour, [](Caller& c) { c.end_at_poll = true; }, MAIN_MENU);
}

// Both pages, a key for each.
void BM_Instructions(benchmark::State& state, bool colour) {
  measure(
      state, colour, [](Caller& c) { c.fossil.type("xx"); }, SHOW_INSTRUCTIONS);
}

void BM_LockedNotice(benchmark::State& state) { measure(state, true, nothing, LOCKED_NOTICE); }
void BM_AwaitingResultsNotice(benchmark::State& state) {
  measure(state, true, nothing, AWAITING_RESULTS_NOTICE);
}
void BM_Farewell(benchmark::State& state) { measure(state, true, nothing, SHOW_FAREWELL); }

BENCHMARK(BM_Title);
BENCHMARK_CAPTURE(BM_Version, football, 'F');
BENCHMARK_CAPTURE(BM_Version, baseball, 'B');
BENCHMARK_CAPTURE(BM_Version, basketball, 'H');
BENCHMARK_CAPTURE(BM_Version, other, 'X');
BENCHMARK_CAPTURE(BM_MainMenu, colour, true);
BENCHMARK_CAPTURE(BM_MainMenu, plain, false);
BENCHMARK_CAPTURE(BM_Instructions, colour, true);
BENCHMARK_CAPTURE(BM_Instructions, plain, false);
BENCHMARK(BM_LockedNotice);
BENCHMARK(BM_AwaitingResultsNotice);
BENCHMARK(BM_Farewell);

}  // namespace
}  // namespace qpool
