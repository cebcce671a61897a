#include "host/line_map.hpp"

#include <array>
#include <cstdlib>

namespace qpool::host {

namespace {
constexpr std::array<std::uint16_t, 4> kBases = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
}  // namespace

std::optional<std::string> device_for_com(int com, const EnvReader& env) {
  if (com < 1 || com > 4) return std::nullopt;
  const std::string variable = "QPOOL_COM" + std::to_string(com);
  const char* set = env(variable.c_str());
  if (set == nullptr) return "/dev/ttyS" + std::to_string(com - 1);
  // Set but empty: the sysop took the line away (or a door entry's variable came out empty); the
  // default device may be the machine's own console, so it is not opened instead.
  if (*set == '\0') return std::nullopt;
  return std::string(set);
}

std::optional<std::string> device_for_base(std::uint16_t base, const EnvReader& env) {
  for (std::size_t i = 0; i < kBases.size(); ++i) {
    if (kBases[i] == base) return device_for_com(static_cast<int>(i) + 1, env);
  }
  return std::nullopt;
}

std::optional<std::string> device_for_fossil_port(int port, const EnvReader& env) {
  if (port < 1 || port > 3) return std::nullopt;
  return device_for_com(port + 1, env);
}

EnvReader process_environment() {
  return [](const char* name) { return std::getenv(name); };
}

}  // namespace qpool::host
