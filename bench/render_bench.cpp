// A redraw of the local screen on the sysop's terminal: TerminalConsole drawing 80x25 frames into
// a pseudo-terminal of our own (TERM=xterm-256color), whose other end a thread reads and counts.
// "whole" changes every cell, character and colour, on every frame; "row" changes one row, as
// the status line's clock does.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include <benchmark/benchmark.h>

#include "host/host_clock.hpp"
#include "host/terminal_console.hpp"
#include "pc/video.hpp"

namespace qpool {
namespace {

// The far end of the terminal: reads all the console writes so that it never blocks.
class TerminalReader {
 public:
  explicit TerminalReader(int master) : master_(master), thread_([this] { run(); }) {}
  ~TerminalReader() {
    stop_ = true;
    thread_.join();
  }
  std::int64_t bytes() const { return bytes_; }
  // Waits until the terminal has been quiet for a moment, so every byte is counted.
  void settle() {
    for (std::int64_t seen = -1; seen != bytes_;) {
      seen = bytes_;
      poll(nullptr, 0, 20);
    }
  }

 private:
  void run() {
    char buffer[65536];
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 10) <= 0) continue;
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n > 0) bytes_ += n;
    }
  }
  int master_;
  std::atomic<bool> stop_{false};
  std::atomic<std::int64_t> bytes_{0};
  std::thread thread_;
};

// A frame of characters and colours that differ from the frame of the next `seed`.
void fill(pc::Video& video, int seed, int first_row, int last_row) {
  for (int row = first_row; row <= last_row; ++row) {
    for (int col = 0; col < pc::Video::kCols; ++col) {
      const int n = row * 7 + col + seed;
      video.set_cursor(row, col);
      video.write_char_attr(static_cast<std::uint8_t>(0x21 + (n * 13) % 0xDE),
                            static_cast<std::uint8_t>((n + seed * 3) % 0x80), 1);
    }
  }
}

void BM_TerminalRedraw(benchmark::State& state) {
  const bool whole = state.range(0) == 0;
  winsize size{25, 80, 0, 0};
  int master = -1;
  int slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  pc::Video frames[2];
  fill(frames[0], 0, 0, 24);
  fill(frames[1], 1, 0, 24);
  if (!whole) {
    frames[1] = frames[0];
    fill(frames[1], 5, 23, 23);
  }
  {
    host::HostClock clock;
    TerminalReader reader(master);
    host::TerminalConsole console(clock, slave, "xterm-256color");
    console.render(frames[1]);
    while (console.bytes_behind() > 0) clock.wait_until(clock.now_ms() + 1);
    reader.settle();
    const std::int64_t before = reader.bytes();
    std::int64_t frames_drawn = 0;
    for (auto _ : state) {
      console.render(frames[frames_drawn % 2]);
      ++frames_drawn;
      // The console holds what the terminal has not taken yet and would fold the next frame into
      // it: each frame is sent whole before the next.
      while (console.bytes_behind() > 0) clock.wait_until(clock.now_ms() + 1);
    }
    reader.settle();
    const double bytes = static_cast<double>(reader.bytes() - before);
    state.counters["bytes_per_frame"] = bytes / static_cast<double>(frames_drawn);
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    console.restore();
  }
  ::close(master);
}
BENCHMARK(BM_TerminalRedraw)->Arg(0)->Arg(1)->ArgNames({"row"})->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qpool
