// One screen at a time from a real door on a socket line, as a caller's terminal reads it: the
// main menu in colour, make selections with a period of 15 games, the review of a period and a
// page of top picks. For each screen, the door's CPU time and its write() calls from the key that
// asks for it to the screen's last byte (median over the rounds), beside the floor: the CPU time
// of one write() of the same bytes to the same kind of socket. The door's sends to its line are
// counted in a round of their own under strace (when there is one), which would weigh on the CPU
// figures. Then the door's peak resident set over the whole call (VmHWM, read before it quits).
//
//   build/bench/qpool_screen_bench [--rounds N] [--sysop-terminal]
//   build/bench/qpool_screen_bench --callgrind FILE
//
// --sysop-terminal gives the door a pseudo-terminal as the sysop's screen; --callgrind runs one
// round under valgrind's callgrind into FILE and prints the instructions it counted.
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "door_on_line.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using qpool::bench::DoorOnLine;

// The end of each screen as the door sends it.
constexpr std::string_view kMenuEnd = "M E N U             \x1b[;0m\x1b[24;80H";
constexpr std::string_view kSelectionsEnd = "or Q (Quit): ";
constexpr std::string_view kPressAnyKeyEnd = "Main Menu >\x1b[24;80H";

// The current period (3) with 15 games.
void fifteen_games(const fs::path& dir) {
  std::ofstream out(dir / "3.DAT", std::ios::binary | std::ios::trunc);
  out << "WEEK 3 - SEPTEMBER 20\r\n";
  for (int game = 1; game <= 15; ++game) {
    out << "Home Team " << game << ",Away Team " << game << "\r\n";
  }
}

double thread_cpu_us() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// The CPU time of one write() of `bytes` to a socket pair whose far end a thread drains: the
// median of many.
double one_write_us(const std::string& bytes) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) std::exit(1);
  std::thread reader([fd = pair[1]] {
    char buffer[65536];
    while (::read(fd, buffer, sizeof buffer) > 0) {
    }
  });
  std::vector<double> samples;
  for (int i = 0; i < 200; ++i) {
    const double start = thread_cpu_us();
    if (::write(pair[0], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) break;
    samples.push_back(thread_cpu_us() - start);
    std::this_thread::sleep_for(200us);
  }
  ::shutdown(pair[0], SHUT_RDWR);
  reader.join();
  ::close(pair[0]);
  ::close(pair[1]);
  return qpool::bench::percentile(samples, 50);
}

struct Screen {
  std::vector<double> cpu_us;
  std::vector<double> writes;
  std::string bytes;
};

class Caller {
 public:
  Caller(DoorOnLine& door, std::chrono::milliseconds patience, std::string trace = {})
      : door_(door), patience_(patience), trace_(std::move(trace)) {}

  // Types `keys` and reads until `end`; the screen's CPU and writes are noted under `name`.
  void screen(const char* name, std::string_view keys, std::string_view end) {
    const std::uint64_t cpu = door_.cpu_ns();
    const std::size_t sends = sends_traced();
    door_.type(keys);
    expect(end, name);
    std::this_thread::sleep_for(trace_.empty() ? 5ms : 200ms);  // the door is back waiting
    Screen& s = screens_[name];
    if (trace_.empty()) {
      s.cpu_us.push_back(static_cast<double>(door_.cpu_ns() - cpu) / 1e3);
    } else {
      s.writes.push_back(static_cast<double>(sends_traced() - sends));
    }
    s.bytes = door_.take();
  }
  void keys(std::string_view keys, std::string_view end) {
    door_.type(keys);
    expect(end, "a prompt");
    door_.take();
  }
  void expect(std::string_view end, const char* what) {
    if (!door_.wait_for(end, patience_)) {
      std::fprintf(stderr, "the door never showed %s\n", what);
      std::exit(1);
    }
  }
  // A round from the main menu through every screen and back.
  void round() {
    screen("make selections, 15 games", "M", kSelectionsEnd);
    screen("main menu", "Q", kMenuEnd);
    keys("R", "review: ");
    screen("review", "2\r", kPressAnyKeyEnd);
    screen("main menu", "x", kMenuEnd);
    screen("top picks", "T", kPressAnyKeyEnd);
    screen("main menu", "x", kMenuEnd);
  }
  // Q at the main menu: the pickmasters, then the farewell, and the door ends.
  void quit() {
    keys("Q", "CONTINUE >");
    door_.type("x");
  }
  std::map<std::string, Screen>& screens() { return screens_; }

 private:
  // The door's sends and writes to its line (descriptor 1) that strace has noted so far.
  std::size_t sends_traced() const {
    if (trace_.empty()) return 0;
    std::ifstream in(trace_);
    std::size_t count = 0;
    for (std::string line; std::getline(in, line);) {
      for (const char* call : {"sendto(1,", "write(1,", "writev(1,", "sendmsg(1,"}) {
        if (line.find(call) != std::string::npos) ++count;
      }
    }
    return count;
  }

  DoorOnLine& door_;
  std::chrono::milliseconds patience_;
  std::string trace_;
  std::map<std::string, Screen> screens_;
};

// The instructions counted in a callgrind output file: its "summary:" line.
long long callgrind_total(const std::string& file) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("summary:", 0) == 0) return std::atoll(line.c_str() + 8);
  }
  return -1;
}

int under_callgrind(const std::string& file) {
  qpool::bench::DoorRunOptions options;
  options.wrapper = {"valgrind", "--tool=callgrind", "--callgrind-out-file=" + file, "-q"};
  options.prepare = fifteen_games;
  int status = 0;
  {
    DoorOnLine door(options);
    Caller caller(door, 120s);
    caller.expect(kMenuEnd, "the main menu");
    door.take();
    caller.round();
    caller.quit();
    status = door.hang_up_and_wait();
  }
  const long long total = callgrind_total(file);
  if (total < 0) {
    std::fprintf(stderr, "no callgrind total in %s (door status %d)\n", file.c_str(), status);
    return 1;
  }
  std::printf("instructions for one scripted call: %lld\n", total);
  return 0;
}

// One round under strace, its counts of sends put beside each screen's CPU figures.
void count_sends(std::map<std::string, Screen>& screens) {
  if (std::system("strace -V >/dev/null 2>&1") != 0) return;
  const qpool::test::TempDir scratch;
  const std::string trace = (scratch.path / "sends").string();
  qpool::bench::DoorRunOptions options;
  options.wrapper = {"strace", "-f", "-qq", "-e", "trace=write,writev,sendto,sendmsg", "-o", trace};
  options.prepare = fifteen_games;
  DoorOnLine door(options);
  Caller caller(door, 60s, trace);
  caller.expect(kMenuEnd, "the main menu");
  door.take();
  caller.round();
  caller.quit();
  door.hang_up_and_wait();
  for (auto& [name, s] : caller.screens()) screens[name].writes = s.writes;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 20;
  bool sysop_terminal = false;
  std::string callgrind_file;
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (option == "--rounds" && i + 1 < argc) {
      rounds = std::atoi(argv[++i]);
    } else if (option == "--sysop-terminal") {
      sysop_terminal = true;
    } else if (option == "--callgrind" && i + 1 < argc) {
      callgrind_file = argv[++i];
    } else {
      rounds = 0;
      break;
    }
  }
  if (rounds < 1) {
    std::fprintf(stderr, "usage: %s [--rounds N] [--sysop-terminal] | --callgrind FILE\n", argv[0]);
    return 2;
  }
  if (!callgrind_file.empty()) return under_callgrind(callgrind_file);

  qpool::bench::DoorRunOptions options;
  options.sysop_terminal = sysop_terminal;
  options.prepare = fifteen_games;
  DoorOnLine door(options);
  Caller caller(door, 60s);
  caller.expect(kMenuEnd, "the main menu");
  door.take();
  for (int i = 0; i < rounds; ++i) caller.round();
  const std::uint64_t peak_kb = door.peak_rss_kb();
  caller.quit();
  door.hang_up_and_wait();
  count_sends(caller.screens());

  std::printf("%-28s %8s %10s %8s %14s\n", "screen", "bytes", "cpu us", "writes", "one write() us");
  for (auto& [name, s] : caller.screens()) {
    const std::string writes =
        s.writes.empty() ? "-"
                         : std::to_string(std::lround(qpool::bench::percentile(s.writes, 50)));
    std::printf("%-28s %8zu %10.1f %8.8s %14.1f\n", name.c_str(), s.bytes.size(),
                qpool::bench::percentile(s.cpu_us, 50), writes.c_str(), one_write_us(s.bytes));
  }
  std::printf("peak resident set of the door (%s): %llu kB\n",
              sysop_terminal ? "with the sysop's terminal" : "headless",
              static_cast<unsigned long long>(peak_kb));
  return 0;
}
