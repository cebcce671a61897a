// The cost of the door's output per byte: through both sinks (the local screen first, then the
// FOSSIL send of a remote call) and through the local screen alone (a local call). Runs on the
// simulated machine, so the figures are the door's own work.
#include <string>

#include <benchmark/benchmark.h>

#include "support/sim_door.hpp"

namespace qpool {
namespace {

// A full line of text, as most of the door's screens are made of.
const std::string kTextLine = std::string(78, 'x') + "\r\n";
// A line of box drawing with a colour change, as the framed screens send.
const std::string kBoxLine = std::string("\xB3") + std::string(76, '\xC4') + "\xB3\r\n";

void send_text(benchmark::State& state, test::SimDoor& sim, sim::SimFossil* fossil,
               const std::string& line) {
  std::int64_t bytes = 0;
  for (auto _ : state) {
    sim.door.door_puts(line);
    bytes += static_cast<std::int64_t>(line.size());
    if (fossil != nullptr && fossil->sent.size() > (1u << 20)) fossil->sent.clear();
  }
  state.SetBytesProcessed(bytes);
  if (fossil != nullptr) benchmark::DoNotOptimize(fossil->sent.data());
}

void BM_DoorPutsRemoteAndLocal(benchmark::State& state) {
  test::SimDoor sim;
  sim::SimFossil& fossil = sim.open_remote();
  send_text(state, sim, &fossil, state.range(0) == 0 ? kTextLine : kBoxLine);
}
BENCHMARK(BM_DoorPutsRemoteAndLocal)->Arg(0)->Arg(1)->ArgNames({"box"});

void BM_DoorPutsLocalOnly(benchmark::State& state) {
  test::SimDoor sim;
  sim.open_local();
  send_text(state, sim, nullptr, state.range(0) == 0 ? kTextLine : kBoxLine);
}
BENCHMARK(BM_DoorPutsLocalOnly)->Arg(0)->Arg(1)->ArgNames({"box"});

// A colour change between short words: the colour sequences dominate.
void BM_DoorColouredWords(benchmark::State& state) {
  test::SimDoor sim;
  sim::SimFossil& fossil = sim.open_remote();
  std::int64_t calls = 0;
  for (auto _ : state) {
    sim.door.door_set_color(static_cast<std::int16_t>(calls % 18));
    sim.door.door_puts("word ");
    ++calls;
    if (fossil.sent.size() > (1u << 20)) fossil.sent.clear();
  }
  state.SetItemsProcessed(calls);
}
BENCHMARK(BM_DoorColouredWords);

}  // namespace
}  // namespace qpool
