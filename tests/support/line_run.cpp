#include "support/line_run.hpp"

#include "support/telnet_relay.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace qpool::test {

namespace {

using Clock = std::chrono::steady_clock;

// What a read of the line gave.
enum class Read { BYTES, NOTHING, CLOSED, RESET };

// The test's environment with the run's own variables after it (a later one wins in getenv).
std::vector<std::string> child_environment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// Keeps the door from inheriting these descriptors: if it held a copy of the master, closing the
// caller's would not hang up the line. The copies made by dup2 do not carry the flag, so the
// standard streams survive exec.
void close_on_exec(int fd) { fcntl(fd, F_SETFD, FD_CLOEXEC); }

// Both buffers of each socket made `bytes` long, unless that is 0.
void set_buffers(std::initializer_list<int> sockets, int bytes) {
  if (bytes <= 0) return;
  for (int fd : sockets) {
    for (int option : {SO_SNDBUF, SO_RCVBUF})
      setsockopt(fd, SOL_SOCKET, option, &bytes, sizeof bytes);
  }
}

// Everything the child needs, built before the fork: after it the child only sets up its
// descriptors and calls exec.
struct ChildProgram {
  ChildProgram(const LineOptions& options, std::vector<std::string> extra_env)
      : program(options.program.string()),
        dir(options.dir.string()),
        sighup_ignored(options.sighup_ignored) {
    args.push_back(program);
    args.insert(args.end(), options.args.begin(), options.args.end());
    extra_env.insert(extra_env.begin(), options.env.begin(), options.env.end());
    env = child_environment(extra_env);
    // The pointers reach into the strings of args and env, so both lists must be complete here and
    // stay untouched until exec.
    argv = exec_pointers(args);
    envp = exec_pointers(env);
  }
  // In the child: runs the door, or ends the child with 127.
  [[noreturn]] void exec() const {
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    // An ignored signal stays ignored across exec, while a handler would be reset.
    if (sighup_ignored) {
      struct sigaction ignore {};
      ignore.sa_handler = SIG_IGN;
      sigaction(SIGHUP, &ignore, nullptr);
    }
    if (chdir(dir.c_str()) == 0) execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }

  std::string program;
  std::string dir;
  bool sighup_ignored;
  std::vector<std::string> args;
  std::vector<std::string> env;
  std::vector<char*> argv;
  std::vector<char*> envp;
};

int make_errors_file(std::filesystem::path& path) {
  char name[] = "/tmp/qpline-err-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  path = name;
  return fd;
}

}  // namespace

LineRun::LineRun(const LineOptions& options) : start_(Clock::now()) {
  switch (options.line) {
    case CallerLine::SOCKET_ON_STDIO:
      start_socket(options);
      break;
    case CallerLine::PTY_ON_STDIO:
    case CallerLine::PTY_DEVICE:
      start_pty(options);
      break;
    case CallerLine::SOCKET_AT_HANDLE: {
      int door_end = -1;
      if (!loopback_pair(caller_, door_end)) throw std::runtime_error("no loopback connection");
      set_buffers({caller_, door_end}, options.socket_buffer);
      start_at_handle(options, door_end);
      break;
    }
    case CallerLine::CONNECT_BACK:
      start_connect_back(options);
      break;
    case CallerLine::TELNET_CLIENT:
    case CallerLine::TELNET_THROUGH_RELAY:
      start_telnet(options);
      break;
  }
}

// The door's socket at its descriptor, standard input and output leading nowhere.
void LineRun::start_at_handle(const LineOptions& options, int door_end) {
  const int err = make_errors_file(errors_);
  const ChildProgram child(options, {});
  pid_ = fork();
  if (pid_ == 0) {
    setsid();
    const int null = ::open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    // Open across the exec, as the BBS leaves it. A socket that already has the handle's number
    // (calls started side by side take many descriptors) keeps its close-on-exec flag through a
    // dup2 onto itself, so the flag is taken off by hand.
    if (door_end == options.handle) {
      fcntl(door_end, F_SETFD, 0);
    } else {
      dup2(door_end, options.handle);
    }
    child.exec();
  }
  ::close(err);
  ::close(door_end);
}

// The door connects to the test's listener; its standard input and output are a pty whose other
// side nobody reads, as a BBS in socket mode leaves them.
void LineRun::start_connect_back(const LineOptions& options) {
  int port = 0;
  const int listener = listen_on_loopback(port);
  if (listener < 0) throw std::runtime_error("no loopback listener");
  LineOptions with = options;
  with.args.push_back("--connect=" + std::to_string(port));
  int slave = -1;
  winsize size{24, 80, 0, 0};
  if (openpty(&unread_, &slave, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty");
  close_on_exec(unread_);
  close_on_exec(slave);
  const int err = make_errors_file(errors_);
  const ChildProgram child(with, {});
  pid_ = fork();
  if (pid_ == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    child.exec();
  }
  ::close(err);
  ::close(slave);
  pollfd p{listener, POLLIN, 0};
  if (::poll(&p, 1, 15'000) == 1) caller_ = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  ::close(listener);
}

// Debian's telnet client on a pty of the test's, its connection handed to the door as it is or
// through the relay.
void LineRun::start_telnet(const LineOptions& options) {
  int port = 0;
  const int listener = listen_on_loopback(port);
  if (listener < 0) throw std::runtime_error("no loopback listener");
  winsize size{24, 80, 0, 0};
  client_ = forkpty(&caller_, nullptr, nullptr, &size);
  if (client_ < 0) throw std::runtime_error("forkpty");
  if (client_ == 0) {
    const std::string port_text = std::to_string(port);
    execl("/usr/bin/telnet", "telnet", "127.0.0.1", port_text.c_str(), nullptr);
    _exit(127);
  }
  close_on_exec(caller_);
  pty_ = true;
  tcgetattr(caller_, &before_);
  pollfd p{listener, POLLIN, 0};
  const int accepted =
      ::poll(&p, 1, 15'000) == 1 ? ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC) : -1;
  ::close(listener);
  if (accepted < 0) throw std::runtime_error("the telnet client did not connect");
  int door_end = accepted;
  if (options.line == CallerLine::TELNET_THROUGH_RELAY) {
    int near = -1;
    if (!loopback_pair(near, door_end)) throw std::runtime_error("no loopback connection");
    relay_ = std::make_unique<TelnetRelay>(accepted, near);
  }
  start_at_handle(options, door_end);
}

void LineRun::start_socket(const LineOptions& options) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    throw std::runtime_error("socketpair failed");
  }
  int terminal = -1;
  if (options.unread_terminal) {
    winsize size{25, 80, 0, 0};
    if (openpty(&terminal_master_, &terminal, nullptr, nullptr, &size) != 0) {
      throw std::runtime_error("openpty");
    }
    close_on_exec(terminal_master_);
    close_on_exec(terminal);
  }
  set_buffers({pair[0], pair[1]}, options.socket_buffer);
  const int err = make_errors_file(errors_);
  const ChildProgram child(options, {});
  pid_ = fork();
  if (pid_ == 0) {
    setsid();  // no controlling terminal (nothing for a sysop's screen), unless the test gives one
    if (terminal >= 0) ioctl(terminal, TIOCSCTTY, 0);
    dup2(pair[1], STDIN_FILENO);
    dup2(pair[1], STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    child.exec();
  }
  ::close(err);
  ::close(pair[1]);
  if (terminal >= 0) ::close(terminal);
  caller_ = pair[0];
}

void LineRun::start_pty(const LineOptions& options) {
  int master = -1;
  int slave = -1;
  winsize size{24, 80, 0, 0};
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty");
  close_on_exec(master);
  close_on_exec(slave);
  tcgetattr(master, &before_);
  pty_ = true;
  const bool device = options.line == CallerLine::PTY_DEVICE;
  std::vector<std::string> extra;
  if (device) extra.push_back(options.device_variable + "=" + ptsname(master));
  const int err = make_errors_file(errors_);
  const ChildProgram child(options, extra);
  pid_ = fork();
  if (pid_ == 0) {
    // TIOCSCTTY below needs a session leader without a controlling terminal, which setsid makes of
    // the child.
    setsid();
    if (device) {
      // Standard input and output lead nowhere; the door opens the line by its name.
      const int null = ::open("/dev/null", O_RDWR);
      dup2(null, STDIN_FILENO);
      dup2(null, STDOUT_FILENO);
    } else {
      ioctl(slave, TIOCSCTTY, 0);  // the caller's pty is the door's controlling terminal
      dup2(slave, STDIN_FILENO);
      dup2(slave, STDOUT_FILENO);
    }
    dup2(err, STDERR_FILENO);
    child.exec();
  }
  ::close(err);
  caller_ = master;
  // Outside device mode the test must drop its own slave, or the master would not report that the
  // door has let go of the line.
  if (device) {
    slave_ = slave;
  } else {
    ::close(slave);
  }
}

LineRun::~LineRun() {
  if (pid_ > 0) {
    if (!reaped_) kill(pid_, SIGKILL);
    reap(true);
    if (!session_gone()) kill(-pid_, SIGKILL);  // whatever the door left behind
  }
  if (caller_ >= 0) ::close(caller_);
  if (slave_ >= 0) ::close(slave_);
  if (unread_ >= 0) ::close(unread_);
  if (client_ > 0) {
    kill(client_, SIGKILL);
    waitpid(client_, nullptr, 0);
  }
  relay_.reset();
  if (terminal_master_ >= 0) ::close(terminal_master_);
  std::filesystem::remove(errors_);
}

void LineRun::type(std::string_view keys) {
  if (caller_ < 0) return;
  while (!keys.empty()) {
    // Sending on a socket whose other end is closed would raise SIGPIPE and end the test program;
    // MSG_NOSIGNAL turns that into an error return.
    const ssize_t n = pty_ ? ::write(caller_, keys.data(), keys.size())
                           : ::send(caller_, keys.data(), keys.size(), MSG_NOSIGNAL);
    if (n <= 0) return;
    keys.remove_prefix(static_cast<std::size_t>(n));
  }
}

void LineRun::hang_up() {
  if (caller_ >= 0) ::close(caller_);
  if (slave_ >= 0) ::close(slave_);
  // The -1 makes later reads report a closed line and keeps the destructor from closing the
  // descriptors again.
  caller_ = -1;
  slave_ = -1;
}

void LineRun::send_signal(int sig) {
  // Once the door is reaped, its number may belong to another process.
  if (!reaped_) kill(pid_, sig);
}

std::chrono::milliseconds LineRun::arrival(std::size_t offset) const {
  // Each entry pairs the offset of a chunk's first byte with its time, so the chunk wanted is the
  // one before the first that starts later. With chunks at 0 (10 ms) and 100 (250 ms), offset 99
  // gives 10 ms and offset 100 gives 250 ms.
  const auto later = std::upper_bound(arrivals_.begin(), arrivals_.end(), offset,
                                      [](std::size_t at, const auto& a) { return at < a.first; });
  return later == arrivals_.begin() ? std::chrono::milliseconds(0) : std::prev(later)->second;
}

namespace {

// Waits up to `timeout` for the line and reads what is there.
Read read_line(int fd, std::string& into, std::chrono::milliseconds timeout) {
  if (fd < 0) return Read::CLOSED;
  pollfd p{fd, POLLIN, 0};
  const int ready = ::poll(&p, 1, static_cast<int>(timeout.count()));
  if (ready == 0 || (ready < 0 && errno == EINTR)) return Read::NOTHING;
  char buffer[4096];
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return Read::NOTHING;
  if (n < 0 && errno == ECONNRESET) return Read::RESET;
  if (n <= 0) return Read::CLOSED;  // end of file, or EIO: nobody holds the pty's slave any more
  into.assign(buffer, static_cast<std::size_t>(n));
  return Read::BYTES;
}

}  // namespace

// True while the line is open.
bool LineRun::read_some(std::chrono::milliseconds timeout) {
  std::string bytes;
  const Read got = read_line(caller_, bytes, timeout);
  if (got == Read::BYTES) {
    arrivals_.emplace_back(output_.size(), std::chrono::duration_cast<std::chrono::milliseconds>(
                                               Clock::now() - start_));
    output_ += bytes;
    screen_.feed_cp437(bytes);
  }
  if (got == Read::RESET) reset_ = true;
  return got != Read::CLOSED && got != Read::RESET;
}

bool LineRun::wait_for(std::string_view text, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!screen_.shows(text)) {
    if (Clock::now() >= deadline) return false;
    if (!read_some(std::chrono::milliseconds(50))) return screen_.shows(text);
  }
  return true;
}

bool LineRun::wait_for_bytes(std::string_view bytes, std::size_t from,
                             std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (output_.find(bytes, from) == std::string::npos) {
    if (Clock::now() >= deadline) return false;
    if (!read_some(std::chrono::milliseconds(50)))
      return output_.find(bytes, from) != std::string::npos;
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
  // Reading goes on while the door runs, since a door blocked on a full line could not end.
  for (reap(false); !reaped_; reap(false)) {
    if (Clock::now() >= deadline) {
      kill(pid_, SIGKILL);
      end.killed = true;
      reap(true);
      break;
    }
    // A closed line returns at once, so the sleep keeps this loop from spinning until the exit.
    if (!read_some(std::chrono::milliseconds(20))) ::usleep(20'000);
  }
  // What the door sent last is still on its way through the line.
  for (;;) {
    const std::size_t had = output_.size();
    // Silence for 100 ms also ends the drain, because in device mode the slave held by the test
    // keeps the line open.
    if (!read_some(std::chrono::milliseconds(100)) || output_.size() == had) break;
  }
  if (pty_ && caller_ >= 0) tcgetattr(caller_, &after_);
  if (WIFEXITED(status_)) {
    end.exited = true;
    end.code = WEXITSTATUS(status_);
  } else if (WIFSIGNALED(status_)) {
    end.signal = WTERMSIG(status_);
  }
  return end;
}

bool LineRun::ended_within(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == pid_) {
      return true;
    }
    if (reaped_) return true;
    if (Clock::now() >= deadline) return false;
    ::usleep(5'000);
  }
}

// Fields 14 and 15 of /proc/PID/stat, user and system time in clock ticks; an ended program not
// yet collected still has them.
long LineRun::cpu_ms() const {
  std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), {});
  const std::size_t after_name = stat.rfind(')');
  if (after_name == std::string::npos) return -1;
  std::istringstream fields(stat.substr(after_name + 2));
  std::string field;
  long ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i >= 14) ticks += std::stol(field);
  }
  return ticks * 1000 / sysconf(_SC_CLK_TCK);
}

// Signal 0 only probes. The child called setsid, so its group has its own number, and ESRCH means
// that no member is left.
bool LineRun::session_gone() const { return kill(-pid_, 0) != 0 && errno == ESRCH; }

std::string LineRun::errors() const {
  std::ifstream in(errors_, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace qpool::test
