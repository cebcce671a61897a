#pragma once
// The environment and the programs of the simulated machine: the test sets the variables and
// installs the programs DOS's EXEC may start, each running for a time on the machine's clock,
// with a script for what happens meanwhile (bytes from the caller, a lost carrier, a program
// that reprograms the UART); every run is recorded.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/program_host.hpp"
#include "sim/sim_clock.hpp"

namespace qpool::sim {

class SimPrograms : public pc::ProgramHost {
 public:
  explicit SimPrograms(SimClock& clock) : clock_(clock) {}

  std::optional<std::string> environment(std::string_view name) const override;
  bool start_program(const std::string& program, std::string_view tail) override;
  bool program_running() override { return clock_.now_ms() < ends_at_ms_; }

  struct Program {
    std::uint64_t runs_ms = 0;  // how long it runs, on the machine's clock
    // Run as the program starts, with the time it started: the test schedules what happens
    // while it runs on the clock (SimClock::at) or looks at the machine as the program finds it.
    std::function<void(std::uint64_t started_ms)> on_start = {};
  };
  // A program run, as EXEC asked for it.
  struct Run {
    std::string program;
    std::string tail;
    std::uint64_t started_ms;
    std::uint64_t ended_ms;
  };

  std::map<std::string, std::string, std::less<>> variables;
  std::map<std::string, Program, std::less<>> programs;  // what EXEC can start, by name
  std::vector<Run> runs;

 private:
  SimClock& clock_;
  std::uint64_t ends_at_ms_ = 0;
};

}  // namespace qpool::sim
