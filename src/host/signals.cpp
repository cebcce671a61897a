#include "host/signals.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

namespace qpool::host {

namespace {

struct Watched {
  int number;
  CallSignal meaning;
};
// In the order take() gives them.
constexpr std::array<Watched, 3> kWatched = {{
    {SIGHUP, CallSignal::HANG_UP},
    {SIGTERM, CallSignal::SHUTDOWN},
    {SIGINT, CallSignal::BREAK},
}};

volatile std::sig_atomic_t g_pending[kWatched.size()] = {};
std::array<struct sigaction, kWatched.size()> g_previous{};
std::array<bool, kWatched.size()> g_installed{};
struct sigaction g_previous_pipe {};
bool g_active = false;
int g_wake[2] = {-1, -1};

extern "C" void on_call_signal(int number) {
  for (std::size_t i = 0; i < kWatched.size(); ++i) {
    if (kWatched[i].number == number) g_pending[i] = 1;
  }
  const int saved = errno;
  const char byte = 0;
  [[maybe_unused]] const ssize_t n = ::write(g_wake[1], &byte, 1);  // full pipe: already awake
  errno = saved;
}

void open_wake_pipe() {
  if (g_wake[0] >= 0) return;
  if (::pipe2(g_wake, O_NONBLOCK | O_CLOEXEC) != 0) g_wake[0] = g_wake[1] = -1;
}

void empty_wake_pipe() {
  char buffer[64];
  while (g_wake[0] >= 0 && ::read(g_wake[0], buffer, sizeof buffer) > 0) {
  }
}

}  // namespace

void SignalWatch::install(bool keep_pending) {
  if (g_active) return;
  open_wake_pipe();
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &g_previous_pipe);

  struct sigaction action {};
  action.sa_handler = on_call_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kWatched.size(); ++i) {
    if (!keep_pending) g_pending[i] = 0;
    sigaction(kWatched[i].number, nullptr, &g_previous[i]);
    g_installed[i] = g_previous[i].sa_handler != SIG_IGN;
    if (g_installed[i]) sigaction(kWatched[i].number, &action, nullptr);
  }
  g_active = true;
}

void SignalWatch::remove() {
  if (!g_active) return;
  for (std::size_t i = 0; i < kWatched.size(); ++i) {
    if (g_installed[i]) sigaction(kWatched[i].number, &g_previous[i], nullptr);
    g_installed[i] = false;
  }
  sigaction(SIGPIPE, &g_previous_pipe, nullptr);
  g_active = false;
}

int SignalWatch::wake_fd() { return g_wake[0]; }

void SignalWatch::clear_wake() { empty_wake_pipe(); }

// Asked at every step of the machine: only a signal that came costs a system call.
CallSignal SignalWatch::take() {
  CallSignal found = CallSignal::NONE;
  for (std::size_t i = 0; i < kWatched.size(); ++i) {
    if (g_pending[i] == 0) continue;
    g_pending[i] = 0;
    if (found == CallSignal::NONE) found = kWatched[i].meaning;
  }
  if (found != CallSignal::NONE) empty_wake_pipe();
  return found;
}

}  // namespace qpool::host
