// Which device each COM number, base address and FOSSIL port names, by default and as the sysop
// moves them.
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

using Device = std::optional<std::string>;

TEST(LineMap, DefaultsAreTheFourSerialDevices) {
  const EnvReader none = environment({});
  const std::pair<int, Device> coms[] = {
      {1, "/dev/ttyS0"}, {2, "/dev/ttyS1"}, {3, "/dev/ttyS2"},
      {4, "/dev/ttyS3"}, {0, std::nullopt}, {5, std::nullopt},
  };
  for (const auto& [com, device] : coms) EXPECT_EQ(device_for_com(com, none), device) << com;

  // The bases do not run in address order: 0x3E8 is COM3, just below COM1's 0x3F8. 0x3F0 lies
  // between the two and must match neither.
  const std::pair<std::uint16_t, Device> bases[] = {
      {0x3F8, "/dev/ttyS0"}, {0x2F8, "/dev/ttyS1"}, {0x3E8, "/dev/ttyS2"},
      {0x2E8, "/dev/ttyS3"}, {0x3F0, std::nullopt}, {0, std::nullopt},
  };
  for (const auto& [base, device] : bases) EXPECT_EQ(device_for_base(base, none), device) << base;

  // FOSSIL ports count from 0, so port 1 is COM2; port 0 names no device although COM1 has one.
  const std::pair<int, Device> ports[] = {
      {0, std::nullopt}, {1, "/dev/ttyS1"}, {2, "/dev/ttyS2"}, {3, "/dev/ttyS3"}, {4, std::nullopt},
  };
  for (const auto& [port, device] : ports) {
    EXPECT_EQ(device_for_fossil_port(port, none), device) << port;
  }
}

TEST(LineMap, TheSysopMovesACOMNumberWithItsBaseAndFossilPort) {
  const EnvReader env = environment({{"QPOOL_COM1", "/dev/ttyUSB0"}, {"QPOOL_COM3", "/dev/pts/7"}});
  EXPECT_EQ(device_for_com(1, env), "/dev/ttyUSB0");
  EXPECT_EQ(device_for_base(0x3F8, env), "/dev/ttyUSB0");
  EXPECT_EQ(device_for_base(0x3E8, env), "/dev/pts/7");
  EXPECT_EQ(device_for_fossil_port(2, env), "/dev/pts/7");
  // COM2 has no variable here, so it keeps its default.
  EXPECT_EQ(device_for_com(2, env), "/dev/ttyS1");
}

TEST(LineMap, AnEmptySettingMapsNoDeviceRatherThanTheDefault) {
  const EnvReader env = environment({{"QPOOL_COM2", ""}});
  EXPECT_EQ(device_for_com(2, env), std::nullopt);
  EXPECT_EQ(device_for_base(0x2F8, env), std::nullopt);
  EXPECT_EQ(device_for_fossil_port(1, env), std::nullopt);
  EXPECT_EQ(device_for_com(1, env), "/dev/ttyS0");
}

}  // namespace
}  // namespace qpool::host
