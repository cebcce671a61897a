#pragma once
// The process's signal handlers, all in one place: one handler serves every signal the host acts
// on, and each module says what it needs rather than putting in a handler of its own, so nothing
// depends on which module starts first or chains to whose handler.
//   - The call's signals (SIGHUP, SIGTERM, SIGINT), while the host notes them: recorded, and the
//     host's wait woken (SignalWatch reads them). SIGPIPE is ignored meanwhile.
//   - While a terminal is to be given back (a TerminalRestore is armed): a signal that ends the
//     process (those three when not noted, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE) first puts
//     the terminal back, then takes its course as it would have without us; exit() does the same.
//   - SIGWINCH, while a terminal follows its window's size: noted.
// A signal the process was started with ignored (nohup, some BBSes ignore SIGHUP) stays ignored,
// and a signal no module needs any more gets back the disposition it had before.
namespace qpool::host {

class TerminalRestore;

class ProcessSignals {
 public:
  static void note_call_signals(bool on);
  // True once for each time `sig` (one of the call's signals) came while noted.
  static bool take_call_signal(int sig);
  // Readable while a noted signal waits to be taken; for the host's poll().
  static int wake_fd();
  // Empties the wake descriptor; the signals stay to be taken.
  static void clear_wake();

  // `restore` is put back by the signals that end the process and at exit, until removed.
  static void add_restorer(TerminalRestore* restore);
  static void remove_restorer(TerminalRestore* restore);

  static void follow_resizes(bool on);
  // True once for each change of the window's size that came while followed.
  static bool take_resize();

  // Every disposition as the process was started with it, for a program about to be executed on
  // the child's side of a fork; async-signal-safe.
  static void put_back_for_exec();
};

}  // namespace qpool::host
