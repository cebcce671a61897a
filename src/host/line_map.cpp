/*
 * Resolves a COM number in two steps that share one numbering: a base address becomes a number by
 * its place in a table, and the number picks the setting that decides the kind of line.
 */
#include "host/line_map.hpp"

#include <array>
#include <cstdlib>

namespace qpool::host {

namespace {
// The order is the mapping: index plus one is the COM number, so 3E8h at index 2 gives COM3.
constexpr std::array<std::uint16_t, 4> kBases = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
}  // namespace

MappedLine line_for_com(int com, const EnvReader& env) {
  if (com < 1 || com > 4) return {};
  const std::string variable = "QPOOL_COM" + std::to_string(com);
  const char* set = env(variable.c_str());
  // Null must be ruled out before the next test reads the first character.
  if (set == nullptr) return {.kind = MappedLine::Kind::STDIO, .device = {}, .variable = variable};
  if (*set == '\0') return {.kind = MappedLine::Kind::NONE, .device = {}, .variable = variable};
  return {.kind = MappedLine::Kind::DEVICE, .device = set, .variable = variable};
}

std::optional<int> com_for_base(std::uint16_t base) {
  for (std::size_t i = 0; i < kBases.size(); ++i) {
    if (kBases[i] == base) return static_cast<int>(i) + 1;
  }
  return std::nullopt;
}

EnvReader process_environment() {
  return [](const char* name) { return std::getenv(name); };
}

}  // namespace qpool::host
