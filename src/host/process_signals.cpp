/*
 * Turns a few needs (calls noted, terminals armed, resizes followed) into signal dispositions, and
 * carries arrived signals from the handler to ordinary code. A public call records the changed
 * need first and then runs settle(), which compares wanted() with `taken` for each signal and
 * installs or gives back accordingly. on_signal() reads the same needs: it either sets a flag in
 * g_pending for a later take, or restores the terminals and lets the signal act as before.
 * kHandled, g_state and g_pending share one index.
 */
#include "host/process_signals.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "host/terminal_restore.hpp"

namespace qpool::host {

namespace {

enum class Use { CALL, ENDS, RESIZE, PIPE };

// Every signal the handler serves, and what it is taken for.
struct Handled {
  int number;
  Use use;
};
constexpr std::array<Handled, 10> kHandled = {{
    {SIGHUP, Use::CALL},
    {SIGTERM, Use::CALL},
    {SIGINT, Use::CALL},
    {SIGQUIT, Use::ENDS},
    {SIGSEGV, Use::ENDS},
    {SIGABRT, Use::ENDS},
    {SIGBUS, Use::ENDS},
    {SIGFPE, Use::ENDS},
    {SIGWINCH, Use::RESIZE},
    {SIGPIPE, Use::PIPE},
}};

struct State {
  struct sigaction original {};
  bool taken = false;  // our disposition is in place; `original` is what was there before
};
std::array<State, kHandled.size()> g_state{};

constexpr std::size_t kMostRestorers = 4;
std::array<TerminalRestore* volatile, kMostRestorers> g_restorers{};
bool g_at_exit_registered = false;

volatile std::sig_atomic_t g_noting_calls = 0;
volatile std::sig_atomic_t g_following_resizes = 0;
volatile std::sig_atomic_t g_pending[kHandled.size()] = {};
int g_wake[2] = {-1, -1};

void put_back_terminals() {
  for (TerminalRestore* restore : g_restorers) {
    if (restore != nullptr) restore->put_back();
  }
}

void wake_the_wait() {
  const char byte = 0;
  [[maybe_unused]] const ssize_t n = ::write(g_wake[1], &byte, 1);  // full pipe: already awake
}

// A signal that ends the process gives the terminals back, then takes its course with the
// disposition it had before us. It is blocked while this runs, so raise() delivers it on return.
void end_with(std::size_t i) {
  put_back_terminals();
  // This must come before raise(), or the signal would land in on_signal() again instead of taking
  // its course.
  sigaction(kHandled[i].number, &g_state[i].original, nullptr);
  g_state[i].taken = false;
  raise(kHandled[i].number);
}

extern "C" void on_signal(int number) {
  // The calls made below can change errno under the code that was interrupted.
  const int saved = errno;
  for (std::size_t i = 0; i < kHandled.size(); ++i) {
    if (kHandled[i].number != number) continue;
    if (kHandled[i].use == Use::RESIZE) {
      g_pending[i] = 1;
    } else if (kHandled[i].use == Use::CALL && g_noting_calls) {
      g_pending[i] = 1;
      wake_the_wait();
    } else {
      // Call signals come here too when noting is off, such as SIGTERM with only a restorer armed.
      end_with(i);
    }
  }
  errno = saved;
}

extern "C" void put_back_at_exit() { put_back_terminals(); }

bool any_restorer() {
  for (TerminalRestore* restore : g_restorers) {
    if (restore != nullptr) return true;
  }
  return false;
}

bool wanted(Use use) {
  switch (use) {
    case Use::CALL:
      return g_noting_calls || any_restorer();
    case Use::ENDS:
      return any_restorer();
    case Use::RESIZE:
      return g_following_resizes != 0;
    case Use::PIPE:
      return g_noting_calls != 0;
  }
  return false;
}

// SA_RESTART: a wait in poll() still returns at once; other calls carry on.
void take(std::size_t i) {
  sigaction(kHandled[i].number, nullptr, &g_state[i].original);
  // `taken` stays false, so give_back() never touches this signal and a later settle() that wants
  // it looks again.
  if (g_state[i].original.sa_handler == SIG_IGN) return;  // stays ignored
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = kHandled[i].use == Use::PIPE ? SIG_IGN : on_signal;
  action.sa_flags = SA_RESTART;
  sigaction(kHandled[i].number, &action, nullptr);
  g_state[i].taken = true;
}

void give_back(std::size_t i) {
  sigaction(kHandled[i].number, &g_state[i].original, nullptr);
  g_state[i].taken = false;
}

// Each signal's disposition as the modules' needs say it should be now.
void settle() {
  for (std::size_t i = 0; i < kHandled.size(); ++i) {
    const bool want = wanted(kHandled[i].use);
    if (want && !g_state[i].taken) take(i);
    if (!want && g_state[i].taken) give_back(i);
  }
}

std::size_t index_of(int sig) {
  for (std::size_t i = 0; i < kHandled.size(); ++i) {
    if (kHandled[i].number == sig) return i;
  }
  return kHandled.size();
}

void open_wake_pipe() {
  if (g_wake[0] >= 0) return;
  // With both ends at -1 the next call tries again, and until then the handler's write just fails.
  if (::pipe2(g_wake, O_NONBLOCK | O_CLOEXEC) != 0) g_wake[0] = g_wake[1] = -1;
}

}  // namespace

void ProcessSignals::note_call_signals(bool on) {
  open_wake_pipe();
  // Flags left from an earlier spell of noting are dropped, but only on the change from off to on,
  // so a repeated call loses no signal.
  if (on && !g_noting_calls) {
    for (const Handled& h : kHandled) {
      if (h.use == Use::CALL) g_pending[index_of(h.number)] = 0;
    }
  }
  g_noting_calls = on ? 1 : 0;
  settle();
}

bool ProcessSignals::take_call_signal(int sig) {
  const std::size_t i = index_of(sig);
  if (i == kHandled.size() || g_pending[i] == 0) return false;
  // A flag, not a count: two arrivals before this line are taken as one.
  g_pending[i] = 0;
  return true;
}

int ProcessSignals::wake_fd() {
  open_wake_pipe();
  return g_wake[0];
}

void ProcessSignals::clear_wake() {
  char buffer[64];
  // The pipe is non-blocking, which ends the loop: with 100 bytes waiting, the reads give 64, 36,
  // then -1.
  while (g_wake[0] >= 0 && ::read(g_wake[0], buffer, sizeof buffer) > 0) {
  }
}

void ProcessSignals::add_restorer(TerminalRestore* restore) {
  if (!g_at_exit_registered) g_at_exit_registered = std::atexit(put_back_at_exit) == 0;
  for (auto& slot : g_restorers) {
    if (slot == restore) return;
  }
  for (auto& slot : g_restorers) {
    if (slot == nullptr) {
      slot = restore;
      break;
    }
  }
  // The slot is filled first because wanted() looks for it there.
  settle();
}

void ProcessSignals::remove_restorer(TerminalRestore* restore) {
  for (auto& slot : g_restorers) {
    if (slot == restore) slot = nullptr;
  }
  settle();
}

void ProcessSignals::follow_resizes(bool on) {
  const std::size_t i = index_of(SIGWINCH);
  if (on && !g_following_resizes) g_pending[i] = 0;
  g_following_resizes = on ? 1 : 0;
  settle();
}

bool ProcessSignals::take_resize() {
  const std::size_t i = index_of(SIGWINCH);
  if (g_pending[i] == 0) return false;
  g_pending[i] = 0;
  return true;
}

// Exec resets caught signals by itself but leaves ignored ones ignored, so without this the new
// program would inherit our ignored SIGPIPE.
void ProcessSignals::put_back_for_exec() {
  for (std::size_t i = 0; i < kHandled.size(); ++i) {
    if (g_state[i].taken) give_back(i);
  }
}

}  // namespace qpool::host
