#include "support/lost_call.hpp"

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "support/demo_call.hpp"
#include "support/drop_file_text.hpp"
#include "support/line_run.hpp"

namespace qpool::test {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Each screen of the call and the keys that answer it.
struct Step {
  std::string screen;
  std::string keys;
};

const std::vector<Step>& script() {
  static const std::vector<Step> steps = {
      {"p r e s e n t s", ""},
      {"Version", ""},
      {"M A I N     M E N U", "M"},
      {"(1,2,T,Q)", "1T22"},
      {"IS THE INFORMATION CORRECT?", "Y"},
      {"M A I N     M E N U", "Q"},
      {"P I C K M A S T E R", " "},
      {"Thanks for playing", ""},
  };
  return steps;
}

// The screen at which the caller has quit with Q: picks are saved from there on.
constexpr int kPickmasters = 6;
constexpr int kFarewell = 7;
constexpr int kKeysWithQ = 7;  // M, four picks, Y, Q

LineOptions options_for(const DemoPool& pool, LostLine line) {
  switch (line) {
    case LostLine::SOCKET_AT_HANDLE:
      return {.dir = pool.path(),
              .args = {"--drop-file=node1/DOOR32.SYS"},
              .env = {},
              .line = CallerLine::SOCKET_AT_HANDLE};
    case LostLine::STDIO_SOCKET:
      return {.dir = pool.path(),
              .args = {"DOOR.SYS", "PORT:F:1"},
              .env = {},
              .line = CallerLine::SOCKET_ON_STDIO};
    case LostLine::STDIO_SOCKET_WITH_SCREEN:
      return {.dir = pool.path(),
              .args = {"DOOR.SYS", "PORT:F:1", "--local-screen"},
              .env = {"TERM=xterm-256color", "LANG=C.UTF-8"},
              .line = CallerLine::SOCKET_ON_STDIO,
              .unread_terminal = true};
    case LostLine::PTY_DEVICE:
      break;
  }
  return {.dir = pool.path(), .args = {"DOOR.SYS"}, .env = {}, .line = CallerLine::PTY_DEVICE};
}

// The modes a fresh pty starts in: those of the sysop's terminal before the door took it.
termios fresh_pty_modes() {
  int master = -1;
  int slave = -1;
  termios modes{};
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) == 0) {
    tcgetattr(slave, &modes);
    ::close(master);
    ::close(slave);
  }
  return modes;
}

// The sysop watching: reads the door's terminal as long as it runs, so the door never waits for it.
class SysopReader {
 public:
  explicit SysopReader(int master) : thread_([this, master] { read(master); }) {}
  ~SysopReader() {
    stop_ = true;
    thread_.join();
  }

 private:
  void read(int master) {
    char buffer[4096];
    while (!stop_ && master >= 0) {
      pollfd p{master, POLLIN, 0};
      // Nobody holds the terminal for a moment while the door starts (EIO): it is read again.
      if (::poll(&p, 1, 20) == 1 && ::read(master, buffer, sizeof buffer) <= 0) ::usleep(10'000);
    }
  }
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Plays the script to the cut; false when a screen never came.
::testing::AssertionResult play_to_the_cut(LineRun& run, const Cut& cut, bool& quit) {
  int sent = 0;
  for (int i = 0; i < static_cast<int>(script().size()); ++i) {
    const Step& step = script()[static_cast<std::size_t>(i)];
    if (!run.wait_for(step.screen, 30s)) {
      return ::testing::AssertionFailure()
             << "no \"" << step.screen << "\" in " << run.output().size() << " bytes:\n"
             << run.screen().text() << run.errors();
    }
    if (i == cut.screen) return ::testing::AssertionSuccess();
    for (char key : step.keys) {
      run.type(std::string(1, key));
      if (++sent >= kKeysWithQ) quit = true;
      if (sent == cut.after_key) return ::testing::AssertionSuccess();
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace

const std::vector<std::string>& lost_call_screens() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all;
    for (const Step& step : script()) all.push_back(step.screen);
    return all;
  }();
  return names;
}

int lost_call_keys() {
  int keys = 0;
  for (const Step& step : script()) keys += static_cast<int>(step.keys.size());
  return keys;
}

std::string describe(const Cut& cut) {
  static const char* const kLines[] = {"SocketAtHandle", "StdioSocket", "StdioSocketWithScreen",
                                       "PtyDevice"};
  std::string name = kLines[static_cast<int>(cut.line)];
  if (cut.screen >= 0) return name + "AtScreen" + std::to_string(cut.screen);
  return name + "AfterKey" + std::to_string(cut.after_key);
}

::testing::AssertionResult call_cut_ends_cleanly(const Cut& cut) {
  DemoPool pool("COM1:");
  pool.write("node1/DOOR32.SYS", Door32Sys::synchronet().set(7, "DANA WHITLOCK").text());
  const auto before = pool.files();
  LineRun run(options_for(pool, cut.line));
  const SysopReader sysop(run.terminal_master());
  bool quit = false;
  if (auto played = play_to_the_cut(run, cut, quit); !played) return played << describe(cut);
  // The caller's last key leads to the farewell, and a call that has thanked its caller ends well;
  // on a modem line the hang-up may flush that key, and the call ends as a lost one.
  const bool last_key = cut.after_key == lost_call_keys();
  const bool at_farewell = cut.screen == kFarewell || last_key;
  const bool after_quit = quit || cut.screen >= kPickmasters;
  run.hang_up();
  const auto cut_at = Clock::now();
  const bool ended = run.ended_within(3s);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - cut_at);
  const PtyExit end = run.wait_exit(10s);
  auto failure = [&] { return ::testing::AssertionFailure() << describe(cut) << ": "; };
  if (!ended || took > 1000ms) return failure() << "the door ran " << took.count() << " ms on";
  const bool code_fits = end.code == (at_farewell ? 0 : 1) ||
                         (last_key && cut.line == LostLine::PTY_DEVICE && end.code == 1);
  if (!end.exited || !code_fits) {
    return failure() << "ended with code " << end.code << ", signal " << end.signal << "\n"
                     << run.errors();
  }
  // A modem line's hang-up flushes what the caller typed just before it, a Q too; a socket keeps
  // it.
  const bool q_may_be_lost = cut.line == LostLine::PTY_DEVICE && cut.after_key == kKeysWithQ;
  if (q_may_be_lost && changed_files(before, pool.files()).empty()) {
    // The Q never reached the door: nothing was saved.
  } else if (after_quit) {
    // A Q that reached the door is acted on before the lost line is noticed: the picks are saved.
    if (auto saved = picks_saved(pool, before); !saved)
      return saved << " (" << describe(cut) << ")";
  } else if (const std::string changed = changed_files(before, pool.files()); !changed.empty()) {
    return failure() << "the pool changed: " << changed;
  }
  if (!run.session_gone()) return failure() << "something of the door's session runs on";
  if (cut.line == LostLine::STDIO_SOCKET_WITH_SCREEN) {
    termios now{};
    tcgetattr(run.terminal_master(), &now);
    if (!same_modes(now, fresh_pty_modes())) {
      return failure() << "the sysop's terminal was left " << describe_modes(now);
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace qpool::test
