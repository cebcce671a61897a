// What the caller's stream costs on the door's output: 1 MB of screen lines (colour changes, box
// drawing, a clear now and then) through the stream in the pieces a wire hands over, one
// iteration per MB, so the time of an iteration is the cost of a megabyte. "plain" is the copy a
// wire makes without the stream (all filters off: the stream is skipped); each other run names
// the filters that are on.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/caller_stream.hpp"

namespace qpool {
namespace {

constexpr std::size_t kMegabyte = 1 << 20;

// A screen's worth of what the door sends, ending in the next screen's clear.
std::string screen() {
  const std::string line = std::string("\x1b[1;33m") + "\xB3" + std::string(60, '\xC4') +
                           "\x1b[0;37m" + " Week 12 " + "\xB3\r\n";
  std::string text;
  for (int row = 0; row < 22; ++row) text += line;
  return text + "\x1b[2J";
}

std::vector<std::uint8_t> megabyte_of_screens() {
  const std::string one = screen();
  std::vector<std::uint8_t> bytes;
  while (bytes.size() < kMegabyte) bytes.insert(bytes.end(), one.begin(), one.end());
  bytes.resize(kMegabyte);
  return bytes;
}

// Range 0: the filters as bits (1 telnet, 2 UTF-8, 4 home after a clear); range 1: the piece.
void BM_CallerStreamOutput(benchmark::State& state) {
  const auto filters = state.range(0);
  const auto piece = static_cast<std::size_t>(state.range(1));
  const host::CallerStreamSettings settings{.telnet = (filters & 1) != 0,
                                            .utf8 = (filters & 2) != 0,
                                            .home_after_clear = (filters & 4) != 0};
  const std::vector<std::uint8_t> door = megabyte_of_screens();
  host::CallerStream stream(settings);
  std::vector<std::uint8_t> line;
  line.reserve(4 * kMegabyte);
  for (auto _ : state) {
    line.clear();
    for (std::size_t at = 0; at < door.size(); at += piece) {
      const std::span<const std::uint8_t> bytes(door.data() + at,
                                                std::min(piece, door.size() - at));
      if (stream.passes_through()) {
        line.insert(line.end(), bytes.begin(), bytes.end());
      } else {
        stream.to_line(bytes, line);
      }
    }
    benchmark::DoNotOptimize(line.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kMegabyte));
  state.counters["line_bytes_per_door_byte"] =
      static_cast<double>(line.size()) / static_cast<double>(kMegabyte);
  static const char* const kNames[] = {"plain", "telnet",      "utf8",      "telnet+utf8",
                                       "home",  "telnet+home", "utf8+home", "all"};
  state.SetLabel(kNames[filters]);
}
BENCHMARK(BM_CallerStreamOutput)
    ->ArgsProduct({{0, 1, 2, 4, 5, 7}, {16, 4096}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qpool
