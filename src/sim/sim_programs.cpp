#include "sim/sim_programs.hpp"

namespace qpool::sim {

std::optional<std::string> SimPrograms::environment(std::string_view name) const {
  const auto it = variables.find(name);
  if (it == variables.end()) return std::nullopt;
  return it->second;
}

// The program's end is an event on the clock, so that the machine's wait ends with it.
bool SimPrograms::start_program(const std::string& program, std::string_view tail) {
  const auto it = programs.find(program);
  if (it == programs.end()) return false;
  const std::uint64_t now = clock_.now_ms();
  ends_at_ms_ = now + it->second.runs_ms;
  runs.push_back({program, std::string(tail), now, ends_at_ms_});
  if (ends_at_ms_ > now) clock_.at(ends_at_ms_, [] {});
  if (it->second.on_start) it->second.on_start(now);
  return true;
}

}  // namespace qpool::sim
