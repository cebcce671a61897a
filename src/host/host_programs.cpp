#include "host/host_programs.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "host/process_signals.hpp"
#include "host/signals.hpp"

namespace qpool::host {

namespace {

// Makes `group` the foreground process group of the terminal on `fd`. A process that asks from
// outside the foreground group would be stopped by SIGTTOU, so the signal is blocked for the
// call. Async-signal-safe: the new program's side of the fork calls it too.
void hand_terminal_to(int fd, pid_t group) {
  sigset_t ttou;
  sigset_t old;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &old);
  tcsetpgrp(fd, group);
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

// Every descriptor above standard error closes when the program is executed.
void close_door_descriptors_on_exec() {
  if (::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  rlimit limit{};
  rlim_t top = 1024;
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    top = std::min<rlim_t>(limit.rlim_cur, 65536);
  }
  for (int fd = 3; fd < static_cast<int>(top); ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// The program's side of the fork: only async-signal-safe calls. The reason it could not be
// executed goes back on `error_fd`.
[[noreturn]] void execute(int tty, bool own_group, char* const argv[], int error_fd) {
  if (own_group) {
    setpgid(0, 0);
    hand_terminal_to(tty, getpid());
  }
  ProcessSignals::put_back_for_exec();  // as the door was started (SIGPIPE not ignored)
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // Above standard error first, so that none of the three is one of these.
  const int terminal = fcntl(tty, F_DUPFD_CLOEXEC, 3);
  error_fd = fcntl(error_fd, F_DUPFD_CLOEXEC, 3);
  for (int standard = 0; standard <= 2; ++standard) dup2(terminal, standard);
  close_door_descriptors_on_exec();
  execv(argv[0], argv);
  const int error = errno;
  [[maybe_unused]] const ssize_t n = ::write(error_fd, &error, sizeof error);
  _exit(127);
}

// The program's exec error, or 0 once it was executed (the pipe closes with nothing in it).
int read_exec_error(int fd) {
  int error = 0;
  ssize_t n;
  do {
    n = ::read(fd, &error, sizeof error);
  } while (n < 0 && errno == EINTR);
  return n == static_cast<ssize_t>(sizeof error) ? error : 0;
}

void reap(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

HostPrograms::~HostPrograms() {
  if (running()) end_program();
}

std::optional<std::string> HostPrograms::environment(std::string_view name) const {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

bool HostPrograms::start_program(const std::string& program, std::string_view tail) {
  if (terminal_ == nullptr || terminal_->hung_up() || running() || program.empty()) return false;
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return false;
  terminal_->lend();
  const pid_t pid = fork_program(program, tail, report[1]);
  ::close(report[1]);
  const bool started = pid > 0 && read_exec_error(report[0]) == 0;
  ::close(report[0]);
  pid_ = pid;
  if (!started) {
    if (pid > 0) reap(pid);
    end_program();
    return false;
  }
  watch_program();
  return true;
}

// The parent sets the group and the foreground too, so that both are in place whichever side of
// the fork runs first.
pid_t HostPrograms::fork_program(const std::string& program, std::string_view tail, int error_fd) {
  std::string name = program;
  std::string argument(tail);
  std::vector<char*> argv{name.data()};
  if (!argument.empty()) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const int tty = terminal_->terminal_fd();
  door_group_ = tcgetpgrp(tty);
  const bool own_group = door_group_ > 0;
  const pid_t pid = fork();
  if (pid == 0) execute(tty, own_group, argv.data(), error_fd);
  if (pid > 0 && own_group) {
    setpgid(pid, pid);
    hand_terminal_to(tty, pid);
  }
  return pid;
}

// The program's end wakes the machine's wait; a signal for the door does not (it is acted on
// after the program, and its wake-up would otherwise keep every wait from sleeping).
void HostPrograms::watch_program() {
  pid_fd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
  if (pid_fd_ >= 0) clock_.loop().add_input(pid_fd_, [] {});
  if (signal_wake_fd_ >= 0) clock_.loop().remove_input(signal_wake_fd_);
}

// A program stopped by the sysop's Ctrl-Z is continued: the door has no shell to resume it from,
// and would wait for it for ever.
bool HostPrograms::program_running() {
  if (!running()) return false;
  int status = 0;
  pid_t got;
  do {
    got = waitpid(pid_, &status, WNOHANG | WUNTRACED);
  } while (got < 0 && errno == EINTR);
  if (got == 0) return true;
  if (got == pid_ && WIFSTOPPED(status)) {
    kill(door_group_ > 0 ? -pid_ : pid_, SIGCONT);
    return true;
  }
  end_program();  // ended, or no longer ours to wait for
  return false;
}

void HostPrograms::end_program() {
  if (door_group_ > 0) hand_terminal_to(terminal_->terminal_fd(), door_group_);
  terminal_->take_back();
  if (pid_fd_ >= 0) {
    clock_.loop().remove_input(pid_fd_);
    ::close(pid_fd_);
    pid_fd_ = -1;
  }
  if (signal_wake_fd_ >= 0)
    clock_.loop().add_input(signal_wake_fd_, [] { SignalWatch::clear_wake(); });
  pid_ = -1;
}

}  // namespace qpool::host
