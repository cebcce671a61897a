/*
 * Runs a program on a pseudo-terminal and turns its output into two screens, one that follows the
 * terminal and one that stops when the program leaves the alternate screen. The waits share
 * read_some, which polls the master and drains it into feed; those that look for the end also call
 * reap, which collects the exit status once. Output is taken in only during a wait, so a test that
 * types must wait before it looks at a screen. The master stays open until the destructor, which
 * lets wait_exit read the final modes from it.
 */
#include "support/pty_run.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace qpool::test {

namespace {

using Clock = std::chrono::steady_clock;

// How xterm leaves its alternate screen (rmcup of xterm-256color).
constexpr std::string_view kLeaveAlternate = "\x1b[?1049l";

// poll takes a negative timeout as no limit at all, so a deadline already passed must give 0.
int remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::max<std::int64_t>(0, left.count()));
}

std::vector<std::string> child_environment(const PtyOptions& options) {
  std::vector<std::string> env = {"TERM=xterm-256color", "LANG=C.UTF-8"};
  // The program does not inherit the test's environment, so the sanitizer settings have to be
  // handed over by name.
  for (const char* pass : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(pass)) env.push_back(std::string(pass) + "=" + value);
  }
  env.insert(env.end(), options.env.begin(), options.env.end());
  return env;
}

}  // namespace

std::vector<char*> exec_pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  // A short text may be stored inside the string object itself, so growing the vector after this
  // could leave the pointers dangling.
  for (std::string& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

PtyRun::PtyRun(const PtyOptions& options) {
  // Everything the child needs is built before the fork: it only calls exec after it.
  std::vector<std::string> argv_texts = {options.program.filename().string()};
  argv_texts.insert(argv_texts.end(), options.args.begin(), options.args.end());
  std::vector<std::string> env_texts = child_environment(options);
  const std::vector<char*> argv = exec_pointers(argv_texts);
  const std::vector<char*> envp = exec_pointers(env_texts);
  const std::string program = options.program.string();
  const std::string dir = options.dir.string();

  int go[2];
  // This pipe holds the child back. Nothing is written to it: the child's read returns end of file
  // when the parent closes go[1]. The child must close its own copy of that end first, or it would
  // wait on itself. O_CLOEXEC closes what is left when the program starts.
  if (pipe2(go, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  winsize size{kRows, kCols, 0, 0};
  pid_ = forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ < 0) throw std::runtime_error("forkpty");
  if (pid_ == 0) {
    // The child waits until the parent has read the modes it starts with.
    ::close(go[1]);
    char byte = 0;
    [[maybe_unused]] const ssize_t n = ::read(go[0], &byte, 1);
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    // 126 stands for a folder that could not be entered, 127 for a program that could not be
    // started.
    if (chdir(dir.c_str()) != 0) _exit(126);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  ::close(go[0]);
  // read_some reads until EAGAIN, so with a blocking master it would hang once the output ran dry.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  tcgetattr(master_, &before_);
  ::close(go[1]);
}

PtyRun::~PtyRun() {
  if (!reaped_) {
    // The kill comes first because reap(true) blocks until the child has ended.
    kill(pid_, SIGKILL);
    reap(true);
  }
  if (master_ >= 0) ::close(master_);
}

void PtyRun::type(std::string_view keys) {
  while (!keys.empty()) {
    const ssize_t n = ::write(master_, keys.data(), keys.size());
    // The pty's input is full for now; the rest of the keys waits for room instead of being
    // dropped.
    if (n < 0 && errno == EAGAIN) {
      pollfd p{master_, POLLOUT, 0};
      poll(&p, 1, 100);
      continue;
    }
    if (n <= 0) return;
    keys.remove_prefix(static_cast<std::size_t>(n));
  }
}

void PtyRun::send_signal(int sig) {
  if (!reaped_) kill(pid_, sig);
}

// The door's screen follows the terminal until the program leaves the alternate screen; the
// bytes before that sequence are fed first, so the last frame is kept whatever the reads cut.
void PtyRun::feed(std::string_view bytes) {
  output_.append(bytes);
  screen_.feed_utf8(bytes);
  if (door_screen_frozen_) return;
  held_.append(bytes);
  const std::size_t at = held_.find(kLeaveAlternate);
  if (at != std::string::npos) {
    door_screen_.feed_utf8(std::string_view(held_).substr(0, at));
    door_screen_frozen_ = true;
    held_.clear();
    return;
  }
  // Keep back only what could be the start of the sequence.
  std::size_t keep = std::min(held_.size(), kLeaveAlternate.size() - 1);
  // Looks for the longest tail that begins the sequence. If "abc\x1b[?10" is held, the tails of 7
  // and 6 bytes fail and the one of 5 fits, so "abc" is drawn and "\x1b[?10" waits. If "49l" comes
  // next, the whole sequence is found at 0.
  while (keep > 0 &&
         !kLeaveAlternate.starts_with(std::string_view(held_).substr(held_.size() - keep)))
    --keep;
  door_screen_.feed_utf8(std::string_view(held_).substr(0, held_.size() - keep));
  held_.erase(0, held_.size() - keep);
}

// Waits up to `timeout` for output and takes all there is; false when nothing came.
bool PtyRun::read_some(std::chrono::milliseconds timeout) {
  if (closed_) return false;
  pollfd p{master_, POLLIN, 0};
  if (poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return false;
  bool got = false;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n > 0) {
      feed(std::string_view(buffer, static_cast<std::size_t>(n)));
      got = true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || errno != EAGAIN) closed_ = true;  // EIO: every holder of the slave is gone
    return got;
  }
}

void PtyRun::reap(bool wait) {
  if (reaped_) return;
  if (waitpid(pid_, &status_, wait ? 0 : WNOHANG) == pid_) reaped_ = true;
}

bool PtyRun::wait_for(std::string_view text, std::chrono::milliseconds timeout) {
  return wait_until([text](const PtyRun& run) { return run.screen().shows(text); }, timeout);
}

bool PtyRun::wait_until(const std::function<bool(const PtyRun&)>& done,
                        std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  // The condition is tested before the clock and again after each read, so text that arrived with
  // the last bytes still counts, and a timeout of 0 tests what has already been read.
  while (!done(*this)) {
    if (closed_ || Clock::now() >= deadline) return false;
    read_some(std::chrono::milliseconds(std::min(remaining_ms(deadline), 100)));
  }
  return true;
}

bool PtyRun::wait_ended(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    reap(false);
    if (reaped_) return true;
    if (Clock::now() >= deadline) return false;
    if (closed_) {
      // With the pty closed there is nothing to poll, so this is a plain 10 ms sleep between looks
      // at the exit status.
      poll(nullptr, 0, 10);
    } else {
      read_some(std::chrono::milliseconds(std::min(remaining_ms(deadline), 20)));
    }
  }
}

PtyExit PtyRun::wait_exit(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  PtyExit end;
  for (;;) {
    reap(false);
    if (reaped_ && closed_) break;
    // The deadline holds only until the program is reaped. After a kill the loop goes round again,
    // so output printed before it is still read.
    if (!reaped_ && Clock::now() >= deadline) {
      kill(pid_, SIGKILL);
      end.killed = true;
      reap(true);
      continue;
    }
    if (closed_) {
      poll(nullptr, 0, 10);  // the pty is closed; the exit status is on its way
      continue;
    }
    // After the exit the output left in the pty is read to its end.
    const bool got = read_some(std::chrono::milliseconds(reaped_ ? 200 : 20));
    // A process that outlives the program may keep the slave open, and then no end of file comes;
    // 200 ms without output ends the reading instead.
    if (reaped_ && !got) break;
  }
  tcgetattr(master_, &after_);
  end.exited = WIFEXITED(status_);
  end.code = end.exited ? WEXITSTATUS(status_) : -1;
  end.signal = WIFSIGNALED(status_) ? WTERMSIG(status_) : 0;
  return end;
}

termios PtyRun::current_modes() const {
  termios modes{};
  tcgetattr(master_, &modes);
  return modes;
}

bool same_modes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

std::string describe_modes(const termios& modes) {
  std::ostringstream out;
  out << std::hex << "iflag " << modes.c_iflag << " oflag " << modes.c_oflag << " cflag "
      << modes.c_cflag << " lflag " << modes.c_lflag << " cc";
  // cc_t is a character type, so without the cast the control characters would be printed raw
  // instead of as hex numbers.
  for (cc_t c : modes.c_cc) out << ' ' << static_cast<int>(c);
  return out.str();
}

}  // namespace qpool::test
