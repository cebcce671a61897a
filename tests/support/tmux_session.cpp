/*
 * Drives a private tmux server by running the tmux client once per request. Each request goes
 * through run(), which starts the client, collects its output under a time limit and reaps it. The
 * program's exit code and the window's log travel through files in a scratch directory instead,
 * written by the shell and by pipe-pane. The waits poll the window or the exit file about every
 * 100 ms until their deadline.
 */
#include "support/tmux_session.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/read_within.hpp"

namespace qpool::test {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kExitFile = "tmux-exit-code";
constexpr const char* kLogFile = "tmux-window.log";

// A word for sh, quoted.
std::string shell_word(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so the word is closed, an escaped quote added
      // and the word opened again: it's becomes 'it'\''s'.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// With no descriptors to watch, poll() is just a sleep of 100 ms.
void pause_briefly() { ::poll(nullptr, 0, 100); }

}  // namespace

bool TmuxSession::available() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

// Runs tmux with `args` on this session's server and gives what it printed.
std::string TmuxSession::run(const std::vector<std::string>& args) const {
  std::vector<std::string> all = {"tmux", "-L", socket_, "-f", "/dev/null"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of `all`, which must not change or go away before the exec.
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe");
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    execvp("tmux", argv.data());
    // Reached only when the exec failed. _exit keeps the forked copy of the test program from
    // running its exit handlers.
    _exit(127);
  }
  ::close(out[1]);
  // A tmux that stops answering fails the test, rather than holding it up until ctest's limit.
  const Received got = read_within(out[0], 10s);
  ::close(out[0]);
  // The kill comes before waitpid(), which would otherwise block on a client that hangs; the throw
  // comes after it, so no zombie stays behind.
  if (!got.ended) ::kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!got.ended) throw std::runtime_error("tmux did not answer within 10 s: " + got.bytes);
  return got.bytes;
}

// The process id and the clock reading in the socket name keep sessions apart, both between test
// processes running side by side and within one.
TmuxSession::TmuxSession(const std::filesystem::path& dir, const std::filesystem::path& program,
                         const std::vector<std::string>& args)
    : socket_("qpool-test-" + std::to_string(getpid()) + "-" +
              std::to_string(Clock::now().time_since_epoch().count())) {
  std::string command = shell_word(program.string());
  for (const std::string& a : args) command += " " + shell_word(a);
  // The shell outlives the program and writes its status as a line, such as "0" and a newline,
  // which wait_exit() looks for.
  command += "; echo $? > " + shell_word((files_ / kExitFile).string());
  // Each lone ";" is an argument that tmux itself reads as a command separator, so one client call
  // sets up everything.
  run({"new-session", "-d", "-x", "80", "-y", "25", "-c", dir.string(), command, ";", "set-option",
       "-g", "remain-on-exit", "on", ";", "pipe-pane", "-o",
       "cat >> " + shell_word((files_ / kLogFile).string())});
}

TmuxSession::~TmuxSession() { run({"kill-server"}); }

void TmuxSession::send_keys(const std::string& key) const { run({"send-keys", key}); }

std::vector<std::string> TmuxSession::rows() const {
  std::istringstream text(run({"capture-pane", "-p"}));
  std::vector<std::string> all;
  for (std::string line; std::getline(text, line);) all.push_back(line);
  return all;
}

std::string TmuxSession::row(int row) const {
  const std::vector<std::string> all = rows();
  return row >= 1 && row <= static_cast<int>(all.size()) ? all[static_cast<std::size_t>(row - 1)]
                                                         : std::string();
}

// The rows are looked at before the clock, so even a timeout of zero gets one look.
bool TmuxSession::wait_for(std::string_view text, std::chrono::milliseconds timeout) const {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    for (const std::string& line : rows()) {
      if (line.find(text) != std::string::npos) return true;
    }
    if (Clock::now() >= deadline) return false;
    pause_briefly();
  }
}

std::optional<int> TmuxSession::wait_exit(std::chrono::milliseconds timeout) const {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    const std::string code = read_file(files_ / kExitFile);
    // The redirection creates the file before echo fills it, so an empty file is not an answer
    // yet; the newline shows that the number is whole.
    if (!code.empty() && code.back() == '\n') return std::stoi(code);
    if (Clock::now() >= deadline) return std::nullopt;
    pause_briefly();
  }
}

std::string TmuxSession::log() const { return read_file(files_ / kLogFile); }

}  // namespace qpool::test
