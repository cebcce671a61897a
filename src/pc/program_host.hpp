#pragma once
// What the machine's DOS reaches beyond the machine: the environment the program was started with,
// and other programs, which DOS's EXEC runs on the sysop's console while the program waits for
// them. Backends: the host (the process's environment; a program on the sysop's terminal), the
// simulated machine (a table the test fills) and none (no variables, nothing starts).
#include <optional>
#include <string>
#include <string_view>

namespace qpool::pc {

class ProgramHost {
 public:
  virtual ~ProgramHost() = default;
  // The value of an environment variable; nothing when it is not set.
  virtual std::optional<std::string> environment(std::string_view /*name*/) const {
    return std::nullopt;
  }
  // Starts `program` with the command tail `tail`; false when it cannot be started.
  virtual bool start_program(const std::string& /*program*/, std::string_view /*tail*/) {
    return false;
  }
  // True while the program started last still runs; once it has ended, the console is the
  // machine's again. The machine asks between its waits, so a backend wakes a wait when the
  // program ends (or the wait ends by itself within its time).
  virtual bool program_running() { return false; }
};

}  // namespace qpool::pc
