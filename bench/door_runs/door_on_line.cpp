/*
 * Starts the door as a child process and plays the caller at the other end of its line. The
 * constructor opens lines and terminals before the fork, then each process keeps its own ends.
 * What the door sends gathers in output_ through wait_for and stays until it is taken. Hanging up
 * closes the line, reaps the child and only then joins the terminal's reader, so CPU and memory
 * readings must come before it.
 */
#include "door_on_line.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "support/drop_file_text.hpp"

namespace qpool::bench {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

namespace {

// The child's command line: the wrapper's words, the door, its drop file and its options.
std::vector<std::string> door_command(const DoorRunOptions& options) {
  std::vector<std::string> words = options.wrapper;
  words.push_back(QPOOL_BINARY);
  words.push_back("DOOR.SYS");
  if (options.line == Line::SOCKET) words.push_back("PORT:F:1");
  if (options.sysop_terminal) words.push_back("--local-screen");
  return words;
}

// execvp returns only when it fails; _exit then ends the child without running the exit handlers
// and stream flushes it copied from the parent.
[[noreturn]] void exec_words(const std::vector<std::string>& words) {
  std::vector<char*> argv;
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

}  // namespace

DoorOnLine::DoorOnLine(const DoorRunOptions& options) {
  signal(SIGPIPE, SIG_IGN);  // a door that went away is reported, not a reason to die
  fs::copy(fs::path(QPOOL_SOURCE_DIR) / "examples/demo-pool", dir_.path);
  dir_.write("DOOR.SYS", test::DoorSys::remote("COM1:", "DANA WHITLOCK").text());
  if (options.prepare) options.prepare(dir_.path);
  int door_end = -1;
  std::string device;
  if (options.line == Line::SOCKET) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
      throw std::runtime_error("socketpair failed");
    }
    caller_ = pair[0];
    door_end = pair[1];
  } else {
    // The slave stays open here too, so the door's own opens and closes never hang the line up.
    if (openpty(&caller_, &pty_slave_, nullptr, nullptr, nullptr) != 0) {
      throw std::runtime_error("openpty failed");
    }
    // openpty takes no close-on-exec flag. A door that inherited the caller's end would keep it
    // open after it is closed here, and the line would never hang up.
    fcntl(caller_, F_SETFD, FD_CLOEXEC);
    fcntl(pty_slave_, F_SETFD, FD_CLOEXEC);
    device = ptsname(caller_);
  }
  int terminal = -1;
  if (options.sysop_terminal) {
    winsize size{25, 80, 0, 0};
    if (openpty(&terminal_, &terminal, nullptr, nullptr, &size) != 0) {
      throw std::runtime_error("openpty failed");
    }
    fcntl(terminal_, F_SETFD, FD_CLOEXEC);
    fcntl(terminal, F_SETFD, FD_CLOEXEC);
  }
  const std::vector<std::string> words = door_command(options);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // A new session has no controlling terminal, which TIOCSCTTY needs before the child can claim
    // the sysop's.
    setsid();
    if (terminal >= 0) ioctl(terminal, TIOCSCTTY, 0);
    if (door_end >= 0) {
      // dup2 leaves close-on-exec off the copies, so descriptors 0 and 1 outlive the exec while
      // door_end itself closes.
      dup2(door_end, STDIN_FILENO);
      dup2(door_end, STDOUT_FILENO);
    } else {
      const int null = ::open("/dev/null", O_RDWR);
      dup2(null, STDIN_FILENO);
      dup2(null, STDOUT_FILENO);
      setenv("QPOOL_COM1", device.c_str(), 1);
    }
    if (terminal >= 0) setenv("TERM", "xterm", 1);
    if (chdir(dir_.path.c_str()) != 0) _exit(127);
    exec_words(words);
  }
  if (door_end >= 0) ::close(door_end);
  if (terminal >= 0) {
    ::close(terminal);
    terminal_reader_ = std::thread([fd = terminal_] {
      char buffer[65536];
      while (::read(fd, buffer, sizeof buffer) > 0) {
      }
    });
  }
}

DoorOnLine::~DoorOnLine() { hang_up_and_wait(); }

int DoorOnLine::hang_up_and_wait() {
  if (caller_ >= 0) ::close(caller_);
  caller_ = -1;
  if (pty_slave_ >= 0) ::close(pty_slave_);
  pty_slave_ = -1;
  int status = 0;
  // A later call, such as the destructor's after an explicit one, skips the wait and returns 0.
  // The first returns waitpid's raw status: an exit code of 1 reads as 256.
  if (!reaped_) {
    const auto deadline = SteadyClock::now() + std::chrono::seconds(10);
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (SteadyClock::now() >= deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        break;
      }
      usleep(10'000);
    }
    reaped_ = true;
  }
  if (terminal_reader_.joinable()) {
    // The door is gone; nothing holds the terminal's slave, so the reader sees its end.
    terminal_reader_.join();
    ::close(terminal_);
  }
  return status;
}

void DoorOnLine::type(std::string_view keys) const {
  [[maybe_unused]] const ssize_t n = ::write(caller_, keys.data(), keys.size());
}

bool DoorOnLine::wait_for(std::string_view text, std::chrono::milliseconds timeout) {
  const auto deadline = SteadyClock::now() + timeout;
  // The whole of output_ is searched each time, so text split between two reads is found, and text
  // already read succeeds without waiting.
  while (output_.find(text) == std::string::npos) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
    if (left.count() <= 0) return false;
    pollfd p{caller_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) != 1) continue;
    char buffer[65536];
    const ssize_t n = ::read(caller_, buffer, sizeof buffer);
    if (n <= 0) return false;
    output_.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

std::uint64_t DoorOnLine::cpu_ns() const {
  std::uint64_t total = 0;
  const fs::path tasks = fs::path("/proc") / std::to_string(pid_) / "task";
  std::error_code ec;
  // With ec, a process that is gone gives an empty walk and a total of 0 instead of an exception.
  for (const auto& task : fs::directory_iterator(tasks, ec)) {
    std::ifstream in(task.path() / "schedstat");
    std::uint64_t on_cpu = 0;
    if (in >> on_cpu) total += on_cpu;
  }
  return total;
}

std::uint64_t DoorOnLine::peak_rss_kb() const {
  return proc_field(fs::path("/proc") / std::to_string(pid_) / "status", "VmHWM");
}

std::uint64_t proc_field(const fs::path& file, std::string_view name) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    // The colon must follow at once, so a longer name with the same start doesn't match. From
    // "VmHWM:   5120 kB" strtoull skips the blanks and stops at the unit, giving 5120.
    if (line.size() > name.size() && line.compare(0, name.size(), name) == 0 &&
        line[name.size()] == ':') {
      return std::strtoull(line.c_str() + name.size() + 1, nullptr, 10);
    }
  }
  return 0;
}

double percentile(std::vector<double>& samples, double p) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  // The rank is cut down to a whole index, with no interpolation: 600 samples at p = 50 give
  // 299.5, so samples[299], and at p = 99 give 593.01, so samples[593].
  const auto rank = static_cast<std::size_t>(p / 100.0 * static_cast<double>(samples.size() - 1));
  return samples[rank];
}

}  // namespace qpool::bench
