// The sysop's F5 with the real door in tmux: the door leaves the terminal to the program COMSPEC
// names, the sysop's Ctrl-C reaches that program and not the door, and the door comes back to
// its call afterwards.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/child_wait.hpp"
#include "support/drop_file_text.hpp"
#include "support/temp_dir.hpp"

extern char** environ;

namespace qpool::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Runs tmux with `args` and gives what it wrote on standard output; nothing when it failed. The
// output goes through a file: the server a command starts keeps the client's standard output,
// so a pipe would never end.
std::optional<std::string> tmux(const std::vector<std::string>& args) {
  std::vector<std::string> all{"tmux"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : all) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::FILE* out = std::tmpfile();
  if (out == nullptr) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fileno(out), STDOUT_FILENO);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "tmux", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // A tmux that stops answering fails the test rather than holding it up to ctest's limit.
  std::optional<int> status;
  if (spawned == 0) status = wait_status_within(pid, 20s);
  std::string text;
  std::rewind(out);
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;) text.append(buffer, n);
  std::fclose(out);
  if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) return std::nullopt;
  return text;
}

bool tmux_present() { return tmux({"-V"}).has_value(); }

// One tmux server of the test's own, with one 80x25 pane running `command`.
class TmuxPane {
 public:
  // A pane that has ended stays, so that its last screen can still be read.
  TmuxPane(const std::string& command, const TempDir& dir)
      : socket_("qpool-shell-test-" + std::to_string(getpid())) {
    const fs::path config = dir.write("tmux.conf", "set -g remain-on-exit on\n");
    ok_ = tmux({"-L", socket_, "-f", config.string(), "new-session", "-d", "-x", "80", "-y", "25",
                "-c", dir.path.string(), "-s", "door", command})
              .has_value();
  }
  ~TmuxPane() { tmux({"-L", socket_, "kill-server"}); }
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  bool ok() const { return ok_; }
  std::string screen() const {
    return tmux({"-L", socket_, "capture-pane", "-p", "-t", "door"}).value_or("");
  }
  void keys(const std::string& keys) const {
    tmux({"-L", socket_, "send-keys", "-t", "door", keys});
  }

  // Waits for `ready` on the screen, at most `limit`.
  bool wait_for(const std::function<bool(const std::string&)>& ready,
                std::chrono::milliseconds limit = 20s) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (ready(screen())) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }
  bool wait_for(const std::string& text, std::chrono::milliseconds limit = 20s) const {
    return wait_for([&](const std::string& s) { return s.find(text) != std::string::npos; }, limit);
  }

 private:
  std::string socket_;
  bool ok_ = false;
};

bool exists_within(const fs::path& file, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!fs::exists(file)) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

// The processor time `pid` has used, in clock ticks (user and system).
long cpu_ticks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), {});
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  long user = 0;
  long system = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) user = std::stol(field);
    if (i == 15) system = std::stol(field);
  }
  return user + system;
}

// A script for a command interpreter: it says where it is, notes its process group and the
// terminal's foreground group, and waits; Ctrl-C makes it note that it had it and end.
constexpr std::string_view kShellScript = R"(#!/bin/sh
trap 'echo interrupted > "$SHELL_DIR/interrupted"; exit 0' INT
echo "IN THE SYSOP SHELL"
set -- $(cat /proc/$$/stat)
echo "$5 $8" > "$SHELL_DIR/groups.tmp"
mv "$SHELL_DIR/groups.tmp" "$SHELL_DIR/groups"
while :; do sleep 0.1; done
)";

class SysopShellInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmux_present()) GTEST_SKIP() << "tmux is not installed";
    dir_.write("GAME.CFG", "THE QUORVANDALE POOL\r\nDOOR.SYS\r\nTHE TEST BBS\r\n\r\n\r\n0\r\n");
    dir_.write("POOL.CFG", "U\r\n1\r\nPAT UPDATER\r\nF\r\n");
    dir_.write("1.DAT", "Week 1\r\nRAMS,BEARS\r\nCOLTS,JETS\r\n");
    dir_.write("DOOR.SYS", DoorSys::local("JOHN Q CALLER").text());
    script_ = dir_.write("shell.sh", kShellScript);
    fs::permissions(script_, fs::perms::owner_all);
  }

  // The door at its main menu, with COMSPEC naming the script. A shell around it notes the door's
  // process number and, once it has ended, its exit status (128 + the signal that ended it).
  std::unique_ptr<TmuxPane> start_door() {
    const std::string dir = dir_.path.string();
    auto pane = std::make_unique<TmuxPane>(
        "sh -c 'echo $$ > " + dir + "/door.pid; exec env COMSPEC=" + script_.string() +
            " SHELL_DIR=" + dir + " " + QPOOL_BINARY + "'; echo $? > " + dir + "/status.tmp; mv " +
            dir + "/status.tmp " + dir + "/door.status",
        dir_);
    EXPECT_TRUE(pane->ok());
    EXPECT_TRUE(pane->wait_for("M A I N     M E N U", 30s)) << pane->screen();
    return pane;
  }
  pid_t door_pid() const { return std::stoi(dir_.read("door.pid")); }
  bool door_ended() const { return fs::exists(dir_ / "door.status"); }

  // F5, and the script running with the screen to itself.
  void press_f5(const TmuxPane& pane) {
    pane.keys("F5");
    ASSERT_TRUE(pane.wait_for("IN THE SYSOP SHELL")) << pane.screen();
    EXPECT_EQ(pane.screen().find("M A I N"), std::string::npos) << pane.screen();
    ASSERT_TRUE(exists_within(dir_ / "groups", 10s));
  }

  // Ctrl-C reaches the script, which ends.
  void interrupt_the_shell(const TmuxPane& pane) {
    pane.keys("C-c");
    ASSERT_TRUE(exists_within(dir_ / "interrupted", 10s)) << pane.screen();
  }

  // The door's exit status once it has ended; "" when it runs on.
  std::string exit_status() const {
    if (!exists_within(dir_ / "door.status", 30s)) return "";
    std::string status = dir_.read("door.status");
    while (!status.empty() && status.back() == '\n') status.pop_back();
    return status;
  }

  TempDir dir_;
  fs::path script_;
};

TEST_F(SysopShellInTmux, F5RunsComspecInTheForegroundAndCtrlCThereLeavesTheDoorRunning) {
  const auto pane = start_door();
  const pid_t door = door_pid();
  ASSERT_NO_FATAL_FAILURE(press_f5(*pane));
  std::istringstream groups(dir_.read("groups"));
  std::string group;
  std::string foreground;
  groups >> group >> foreground;
  EXPECT_EQ(group, foreground) << "the shell is not the terminal's foreground group";
  EXPECT_NE(group, std::to_string(getpgid(door))) << "the shell runs in the door's process group";

  ASSERT_NO_FATAL_FAILURE(interrupt_the_shell(*pane));
  ASSERT_TRUE(pane->wait_for("Sysop has returned. Thanks for waiting.")) << pane->screen();
  EXPECT_FALSE(door_ended());
  EXPECT_NE(pane->screen().find("M A I N"), std::string::npos) << "the screen was not redrawn";
  pane->keys("Q");
  EXPECT_EQ(exit_status(), "0") << pane->screen();  // a normal end, not an ended call
}

// A BBS shutting down while the sysop is out: the shell keeps the terminal until it ends, and
// then the door ends the call through its closing path.
TEST_F(SysopShellInTmux, ASigtermDuringTheShellEndsTheCallOnlyAfterIt) {
  const auto pane = start_door();
  const pid_t door = door_pid();
  ASSERT_NO_FATAL_FAILURE(press_f5(*pane));
  ASSERT_EQ(kill(door, SIGTERM), 0);
  const long before = cpu_ticks(door);
  std::this_thread::sleep_for(1s);
  EXPECT_LT(cpu_ticks(door) - before, 30) << "the door spun while it waited for the shell";
  EXPECT_FALSE(door_ended());
  EXPECT_NE(pane->screen().find("IN THE SYSOP SHELL"), std::string::npos) << pane->screen();
  ASSERT_NO_FATAL_FAILURE(interrupt_the_shell(*pane));
  EXPECT_EQ(exit_status(), "1") << pane->screen();
}

}  // namespace
}  // namespace qpool::test
