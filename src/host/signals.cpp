#include "host/signals.hpp"

#include <signal.h>

#include <array>

#include "host/process_signals.hpp"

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

}  // namespace

void SignalWatch::install() { ProcessSignals::note_call_signals(true); }

void SignalWatch::remove() { ProcessSignals::note_call_signals(false); }

int SignalWatch::wake_fd() { return ProcessSignals::wake_fd(); }

void SignalWatch::clear_wake() { ProcessSignals::clear_wake(); }

// Asked at every step of the machine: only a signal that came costs a system call.
CallSignal SignalWatch::take() {
  CallSignal found = CallSignal::NONE;
  for (const Watched& watched : kWatched) {
    if (!ProcessSignals::take_call_signal(watched.number)) continue;
    if (found == CallSignal::NONE) found = watched.meaning;
  }
  if (found != CallSignal::NONE) ProcessSignals::clear_wake();
  return found;
}

}  // namespace qpool::host
