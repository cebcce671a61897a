#pragma once
// The signals that end a call, recorded rather than acted on: a handler only notes which came
// and wakes the host's wait, so a save under way finishes and the door's next test of its call
// ends it. SIGHUP is a lost carrier, SIGTERM (a BBS shutting down) the sysop ending the call,
// SIGINT a Ctrl-Break. SIGPIPE is ignored: a write to a line that is gone is an error the wire
// sees, never the end of the process. The handler is the process's one (ProcessSignals).
namespace qpool::host {

enum class CallSignal { NONE, HANG_UP, SHUTDOWN, BREAK };

class SignalWatch {
 public:
  // From here on the signals are noted. A signal the process was started with ignored (nohup,
  // some BBSes) stays ignored; the line's own hang-up still ends the call then.
  static void install();
  // They end the process again, as they did before install().
  static void remove();
  // Readable while a signal is waiting to be taken; for the host's poll().
  static int wake_fd();
  // Empties the wake descriptor once a wait found it readable; the signals stay to be taken.
  static void clear_wake();
  // The most pressing signal that came since the last call (a hang-up before a shutdown before a
  // break), or NONE; the ones taken are forgotten.
  static CallSignal take();
};

}  // namespace qpool::host
