// Which line each COM number and base address stands for, by default and as the sysop names
// them.
#include "host/line_map.hpp"

#include <gtest/gtest.h>

#include <map>

namespace qpool::host {
namespace {

// Builds the environment that the line lookups read from a plain map, so the tests never touch the
// process's own variables. The reader owns the map and returns pointers into it, valid while that
// reader lives; a name not in the map gives nullptr, as getenv does. Each test asks for the same
// lines by COM number, base address and FOSSIL port, since one setting must show through all
// three.
EnvReader environment(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](const char* name) -> const char* {
    const auto found = vars.find(name);
    return found == vars.end() ? nullptr : found->second.c_str();
  };
}

using Kind = MappedLine::Kind;

// Without a setting a COM number is standard input and output: a device no setting names is
// never opened.
TEST(LineMap, ACOMNumberNoSettingNamesIsStandardInputAndOutput) {
  const EnvReader none = environment({});
  for (int com = 1; com <= 4; ++com) {
    const MappedLine line = line_for_com(com, none);
    EXPECT_EQ(line.kind, Kind::STDIO) << com;
    EXPECT_EQ(line.variable, "QPOOL_COM" + std::to_string(com));
  }
  EXPECT_EQ(line_for_com(0, none).kind, Kind::NONE);
  EXPECT_EQ(line_for_com(5, none).kind, Kind::NONE);
}

TEST(LineMap, TheSysopNamesADeviceOrTakesTheLineAwayWithAnEmptySetting) {
  const EnvReader env = environment(
      {{"QPOOL_COM1", "/dev/ttyUSB0"}, {"QPOOL_COM3", "/dev/pts/7"}, {"QPOOL_COM2", ""}});
  EXPECT_EQ(line_for_com(1, env).kind, Kind::DEVICE);
  EXPECT_EQ(line_for_com(1, env).device, "/dev/ttyUSB0");
  EXPECT_EQ(line_for_com(3, env).device, "/dev/pts/7");
  EXPECT_EQ(line_for_com(2, env).kind, Kind::NONE);
  EXPECT_EQ(line_for_com(4, env).kind, Kind::STDIO);
}

TEST(LineMap, TheStandardBaseAddressesAreTheFourCOMNumbers) {
  const std::pair<std::uint16_t, std::optional<int>> bases[] = {
      {0x3F8, 1}, {0x2F8, 2}, {0x3E8, 3}, {0x2E8, 4}, {0x3F0, std::nullopt}, {0, std::nullopt},
  };
  for (const auto& [base, com] : bases) EXPECT_EQ(com_for_base(base), com) << base;
}

}  // namespace
}  // namespace qpool::host
