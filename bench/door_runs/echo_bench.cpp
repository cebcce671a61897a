// The time from a caller's key to its echo: a real door on a socket line, on the make-selections
// screen, where each pick is answered by a short echo (the pick in its column and the cursor back
// at the prompt); beside it, in the same run, a plain echo process over the same kind of socket.
// Each key is typed to a door that is waiting for it, and timed until its whole echo is back;
// the door's CPU time for each timed key is read from just before it is typed to the pause after
// its echo, by when the door is back waiting.
//
// With --watcher reading or stalled, a watcher is attached to the door's socket for the whole
// run (as qpoolctl watch attaches): one that reads every screen, or one that never reads.
//
//   build/bench/qpool_echo_bench --keys 600 [--watcher none|reading|stalled]
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "door_on_line.hpp"

namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// The pause between keys: the door is back waiting in poll() when the next one comes.
constexpr auto kBetweenKeys = 2ms;

// Reads from `fd` until `want` bytes have come; false when the line closed or 5 s passed.
bool read_bytes(int fd, std::size_t want, std::string& got) {
  got.clear();
  while (got.size() < want) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 5000) != 1) return false;
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

double micros_since(SteadyClock::time_point start) {
  return std::chrono::duration<double, std::micro>(SteadyClock::now() - start).count();
}

// A process that sends back every byte it reads, on a socket pair like the door's.
std::vector<double> plain_echo(int keys) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) std::exit(1);
  const pid_t child = fork();
  if (child == 0) {
    ::close(pair[0]);
    char byte = 0;
    while (::read(pair[1], &byte, 1) == 1) {
      if (::write(pair[1], &byte, 1) != 1) break;
    }
    _exit(0);
  }
  ::close(pair[1]);
  std::vector<double> samples;
  std::string got;
  for (int i = 0; i < keys; ++i) {
    std::this_thread::sleep_for(kBetweenKeys);
    const auto start = SteadyClock::now();
    if (::write(pair[0], "1", 1) != 1 || !read_bytes(pair[0], 1, got)) break;
    samples.push_back(micros_since(start));
  }
  ::close(pair[0]);
  waitpid(child, nullptr, 0);
  return samples;
}

enum class Watcher { NONE, READING, STALLED };

// A watcher on the door's socket; one that reads does so on a thread of its own.
class AttachedWatcher {
 public:
  AttachedWatcher(const qpool::bench::DoorOnLine& door, Watcher kind) {
    if (kind == Watcher::NONE) return;
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int small = 1024;
    if (kind == Watcher::STALLED) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = (door.dir() / ".qpool" / "1.sock").string();
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      std::fprintf(stderr, "no watcher could attach at %s\n", path.c_str());
      std::exit(1);
    }
    if (kind == Watcher::READING) {
      reader_ = std::thread([fd = fd_] {
        char buffer[65536];
        while (::read(fd, buffer, sizeof buffer) > 0) {
        }
      });
    }
  }
  ~AttachedWatcher() {
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
    if (reader_.joinable()) reader_.join();
    if (fd_ >= 0) ::close(fd_);
  }

 private:
  int fd_ = -1;
  std::thread reader_;
};

// The door's make-selections screen takes a pick for each game of the week; the last pick asks
// whether all is correct, and "N" shows the screen again. The first picks of each round are timed.
std::vector<double> door_echo(int keys, Watcher watcher_kind, double& cpu_us_per_key) {
  qpool::bench::DoorOnLine door;
  if (!door.wait_for("M A I N", 60s)) {
    std::fprintf(stderr, "the door never showed the main menu\n");
    std::exit(1);
  }
  const AttachedWatcher watcher(door, watcher_kind);
  const std::string_view prompt = "Q (Quit): ";
  door.type("M");
  if (!door.wait_for(prompt, 10s)) {
    std::fprintf(stderr, "the door never showed the make-selections screen\n");
    std::exit(1);
  }
  door.take();
  std::vector<double> samples;
  std::string got;
  const std::string picks = "1T2";
  bool warm = false;
  std::uint64_t cpu_ns = 0;
  while (static_cast<int>(samples.size()) < keys) {
    for (char pick : picks) {
      std::this_thread::sleep_for(kBetweenKeys);
      const std::uint64_t cpu_before = door.cpu_ns();
      const auto start = SteadyClock::now();
      door.type(std::string(1, pick));
      // The echo ends with the cursor's move back to the prompt.
      if (!door.wait_for("\x1b[23;66H", 5s)) std::exit(1);
      const double took = micros_since(start);
      std::this_thread::sleep_for(kBetweenKeys / 2);
      if (warm) {
        samples.push_back(took);
        cpu_ns += door.cpu_ns() - cpu_before;
      }
      door.take();
    }
    door.type("2");
    if (!door.wait_for("<Y/n> ", 5s)) std::exit(1);
    door.type("N");
    if (!door.wait_for(prompt, 5s)) std::exit(1);
    door.take();
    warm = true;
  }
  cpu_us_per_key = static_cast<double>(cpu_ns) / 1e3 / static_cast<double>(samples.size());
  return samples;
}

void report(const char* name, std::vector<double> samples) {
  const double median = qpool::bench::percentile(samples, 50);
  const double p99 = qpool::bench::percentile(samples, 99);
  std::printf("%-28s %6zu keys  median %8.1f us  p99 %8.1f us\n", name, samples.size(), median,
              p99);
}

}  // namespace

int main(int argc, char** argv) {
  int keys = 600;
  Watcher watcher = Watcher::NONE;
  bool usage = false;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view option = argv[i];
    const std::string_view value = argv[i + 1];
    if (option == "--keys") {
      keys = std::atoi(argv[i + 1]);
    } else if (option == "--watcher" &&
               (value == "none" || value == "reading" || value == "stalled")) {
      watcher = value == "none"      ? Watcher::NONE
                : value == "reading" ? Watcher::READING
                                     : Watcher::STALLED;
    } else {
      usage = true;
    }
  }
  if (keys < 1 || usage || argc % 2 == 0) {
    std::fprintf(stderr, "usage: %s [--keys N] [--watcher none|reading|stalled]\n", argv[0]);
    return 2;
  }
  std::vector<double> plain = plain_echo(keys);
  double cpu_us_per_key = 0;
  std::vector<double> door = door_echo(keys, watcher, cpu_us_per_key);
  report("plain echo (socket pair)", plain);
  report("door, make selections", door);
  std::vector<double> p = plain;
  std::vector<double> d = door;
  std::printf("door median / plain median: %.2f\n",
              qpool::bench::percentile(d, 50) / qpool::bench::percentile(p, 50));
  std::printf("door CPU per key: %.1f us\n", cpu_us_per_key);
  return 0;
}
