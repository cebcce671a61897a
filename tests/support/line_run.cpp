#include "support/line_run.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

namespace qpool::test {

namespace {
using Clock = std::chrono::steady_clock;
}  // namespace

LineRun::LineRun(const LineOptions& options) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    throw std::runtime_error("socketpair failed");
  }
  char name[] = "/tmp/qpline-err-XXXXXX";
  const int err = mkstemp(name);
  errors_ = name;
  std::vector<std::string> args{options.program.string()};
  args.insert(args.end(), options.args.begin(), options.args.end());
  std::vector<std::string> env = options.env;
  pid_ = fork();
  if (pid_ == 0) {
    setsid();  // no controlling terminal: nothing for a sysop's screen
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    dup2(pair[1], STDIN_FILENO);
    dup2(pair[1], STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    if (chdir(options.dir.c_str()) != 0) _exit(127);
    for (std::string& e : env) putenv(e.data());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  ::close(err);
  ::close(pair[1]);
  caller_ = pair[0];
}

LineRun::~LineRun() {
  if (!reaped_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    reap(true);
  }
  if (caller_ >= 0) ::close(caller_);
  std::filesystem::remove(errors_);
}

void LineRun::type(std::string_view keys) {
  if (caller_ < 0) return;
  [[maybe_unused]] const ssize_t n = ::send(caller_, keys.data(), keys.size(), MSG_NOSIGNAL);
}

void LineRun::hang_up() {
  if (caller_ >= 0) ::close(caller_);
  caller_ = -1;
}

void LineRun::send_signal(int sig) {
  if (!reaped_) kill(pid_, sig);
}

bool LineRun::read_some(std::chrono::milliseconds timeout) {
  if (caller_ < 0) return false;
  pollfd p{caller_, POLLIN, 0};
  if (::poll(&p, 1, static_cast<int>(timeout.count())) != 1) return true;
  char buffer[4096];
  const ssize_t n = ::read(caller_, buffer, sizeof buffer);
  if (n <= 0) return false;
  const std::string_view bytes(buffer, static_cast<std::size_t>(n));
  output_ += bytes;
  screen_.feed_cp437(bytes);
  return true;
}

bool LineRun::wait_for(std::string_view text, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!screen_.shows(text)) {
    if (Clock::now() >= deadline) return false;
    if (!read_some(std::chrono::milliseconds(50))) return screen_.shows(text);
  }
  return true;
}

void LineRun::reap(bool wait) {
  if (reaped_) return;
  if (waitpid(pid_, &status_, wait ? 0 : WNOHANG) == pid_) reaped_ = true;
}

PtyExit LineRun::wait_exit(std::chrono::milliseconds timeout) {
  PtyExit end;
  const auto deadline = Clock::now() + timeout;
  for (reap(false); !reaped_; reap(false)) {
    if (Clock::now() >= deadline) {
      kill(pid_, SIGKILL);
      end.killed = true;
      reap(true);
      break;
    }
    if (!read_some(std::chrono::milliseconds(20))) ::usleep(20'000);
  }
  if (WIFEXITED(status_)) {
    end.exited = true;
    end.code = WEXITSTATUS(status_);
  } else if (WIFSIGNALED(status_)) {
    end.signal = WTERMSIG(status_);
  }
  return end;
}

std::string LineRun::errors() const {
  std::ifstream in(errors_, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace qpool::test
