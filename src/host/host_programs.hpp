#pragma once
// The machine's environment and the programs DOS's EXEC runs, on Linux: the variables are the
// process's own, and a program runs on the sysop's terminal, handed to it as the sysop had it.
// The program is executed directly (its name is the path of the file, no shell reads it) with
// the sysop's terminal as its standard input, output and error and no other descriptor of the
// door's, so the caller's line never reaches it. It runs in a process group of its own, made the
// terminal's foreground group, so that the sysop's Ctrl-C and Ctrl-Z reach it and not the door;
// when it ends, the door's group takes the terminal back and the console redraws the screen.
// The door's signal watch keeps what comes meanwhile for after the program. A node without a
// terminal of the sysop's runs nothing: there is nobody to use the program.
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "host/host_clock.hpp"
#include "host/terminal_console.hpp"
#include "pc/program_host.hpp"

namespace qpool::host {

class HostPrograms : public pc::ProgramHost {
 public:
  // `terminal` is the sysop's console, or null on a node without one. `signal_wake_fd` is the
  // signal watch's wake-up, which must not wake the machine's waits while a program runs.
  HostPrograms(HostClock& clock, TerminalConsole* terminal, int signal_wake_fd)
      : clock_(clock), terminal_(terminal), signal_wake_fd_(signal_wake_fd) {}
  ~HostPrograms() override;
  // The sysop's console, once the door has one.
  void set_terminal(TerminalConsole* terminal) { terminal_ = terminal; }
  HostPrograms(const HostPrograms&) = delete;
  HostPrograms& operator=(const HostPrograms&) = delete;

  std::optional<std::string> environment(std::string_view name) const override;
  // A non-empty tail is passed as one argument, as DOS hands a program its tail.
  bool start_program(const std::string& program, std::string_view tail) override;
  bool program_running() override;
  // True from the program's start until its end has been seen.
  bool running() const { return pid_ > 0; }

 private:
  pid_t fork_program(const std::string& program, std::string_view tail, int error_fd);
  void watch_program();
  void end_program();

  HostClock& clock_;
  TerminalConsole* terminal_;
  int signal_wake_fd_;
  pid_t pid_ = -1;
  pid_t door_group_ = -1;  // the terminal's foreground group before the program
  int pid_fd_ = -1;        // readable once the program has ended
};

}  // namespace qpool::host
