// The line rule as a table: what a drop file, a PORT option and the host's own lines give, first
// match winning.
#include "host/line_rule.hpp"

#include <gtest/gtest.h>

#include <map>

namespace qpool::host {
namespace {

using Path = pc::LineChoice::Path;
using Source = LineDecision::Source;
using Handle = LineFacts::Handle;
using Option = pc::LineRequest::Option;

EnvReader environment(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](const char* name) -> const char* {
    const auto found = vars.find(name);
    return found == vars.end() ? nullptr : found->second.c_str();
  };
}

// A DOOR.SYS-family drop file naming COM `com`.
pc::LineRequest door_sys(std::uint16_t com) {
  pc::LineRequest r;
  r.com_port = com;
  r.local_speed = com == 0;
  return r;
}

pc::LineRequest door32(int type, int handle) {
  pc::LineRequest r;
  r.names_handle = true;
  r.comm_type = type;
  r.comm_handle = handle;
  return r;
}

pc::LineRequest with_option(pc::LineRequest r, Option option, std::uint16_t fossil_port = 0,
                            pc::ComPort uart = {0, 0}) {
  r.option = option;
  r.fossil_port = fossil_port;
  r.uart = uart;
  return r;
}

struct Case {
  const char* name;
  pc::LineRequest request;
  LineFacts facts;
  Path path;
  Source source;
  std::uint16_t fossil_port = 0;
  std::uint16_t uart_base = 0;
  std::string device = {};
};

LineFacts facts(std::map<std::string, std::string> env = {}) {
  return {.connect_port = {},
          .stdio = false,
          .handle = Handle::NOT_OPEN,
          .leads_session_on_stdio = false,
          .env = environment(std::move(env))};
}
LineFacts connecting(std::uint16_t port) {
  LineFacts f = facts();
  f.connect_port = port;
  return f;
}
LineFacts on_stdio_option() {
  LineFacts f = facts();
  f.stdio = true;
  return f;
}
LineFacts handed(Handle handle) {
  LineFacts f = facts();
  f.handle = handle;
  return f;
}
LineFacts leading_session() {
  LineFacts f = facts();
  f.leads_session_on_stdio = true;
  return f;
}

TEST(LineRule, TheFirstMatchDecidesTheLine) {
  const pc::ComPort com1{0x3F8, 4};
  const Case cases[] = {
      // 1. --connect, whatever the drop file says.
      {"connect", door32(2, -1), connecting(2323), Path::FOSSIL, Source::CONNECT},
      {"connect over a local DOOR.SYS", door_sys(0), connecting(2323), Path::FOSSIL,
       Source::CONNECT},
      // 2. --stdio, whatever the drop file and the option say.
      {"stdio over COM1", door_sys(1), on_stdio_option(), Path::FOSSIL, Source::STDIO},
      {"stdio over a UART option", with_option(door_sys(1), Option::UART, 0, com1),
       on_stdio_option(), Path::FOSSIL, Source::STDIO},
      // 3. A DOOR32.SYS handle that was open at start as a socket or a terminal.
      {"DOOR32 telnet socket 11", door32(2, 11), handed(Handle::SOCKET), Path::FOSSIL,
       Source::HANDLE},
      {"DOOR32 serial terminal", door32(1, 5), handed(Handle::TERMINAL), Path::FOSSIL,
       Source::HANDLE},
      {"DOOR32 socket over a PORT option", with_option(door32(2, 11), Option::FOSSIL, 2),
       handed(Handle::SOCKET), Path::FOSSIL, Source::HANDLE},
      // A handle that was not open at start, or is neither a socket nor a terminal, is not taken.
      {"DOOR32 closed handle", door32(2, 11), handed(Handle::NOT_OPEN), Path::FOSSIL,
       Source::STDIO},
      {"DOOR32 handle of a file", door32(2, 3), handed(Handle::OTHER), Path::FOSSIL, Source::STDIO},
      // 4. A local speed, even with a PORT option.
      {"Local DOOR.SYS", door_sys(0), facts(), Path::LOCAL, Source::NONE},
      {"Local DOOR.SYS with PORT:F:1", with_option(door_sys(0), Option::FOSSIL, 0), facts(),
       Path::LOCAL, Source::NONE},
      {"Local DOOR.SYS with a bad option", with_option(door_sys(0), Option::INVALID), facts(),
       Path::LOCAL, Source::NONE},
      // 5. A PORT option, on the line of its port.
      {"PORT:F:1", with_option(door_sys(2), Option::FOSSIL, 0), facts(), Path::FOSSIL,
       Source::STDIO},
      {"PORT:F:2 without QPOOL_COM2", with_option(door_sys(1), Option::FOSSIL, 1), facts(),
       Path::FOSSIL, Source::STDIO, 1},
      {"PORT:F:2 with QPOOL_COM2", with_option(door_sys(1), Option::FOSSIL, 1),
       facts({{"QPOOL_COM2", "/dev/ttyUSB1"}}), Path::FOSSIL, Source::DEVICE, 1, 0, "/dev/ttyUSB1"},
      {"PORT:F:5", with_option(door_sys(1), Option::FOSSIL, 4), facts(), Path::FOSSIL,
       Source::NO_DEVICE, 4, 0, "no line is mapped to FOSSIL port 4"},
      {"PORT:3F8:4 with QPOOL_COM1", with_option(door_sys(2), Option::UART, 0, com1),
       facts({{"QPOOL_COM1", "/dev/ttyS0"}}), Path::UART, Source::DEVICE, 0, 0x3F8, "/dev/ttyS0"},
      {"PORT:3F8:4 without QPOOL_COM1", with_option(door_sys(2), Option::UART, 0, com1), facts(),
       Path::UART, Source::STDIO, 0, 0x3F8},
      {"PORT:3F0:4", with_option(door_sys(1), Option::UART, 0, {0x3F0, 4}), facts(), Path::UART,
       Source::NO_DEVICE, 0, 0x3F0, "no line is mapped to the serial port at 3F0h"},
      {"bad option", with_option(door_sys(1), Option::INVALID), facts(), Path::BAD_OPTION,
       Source::NONE},
      {"DOOR32 type 0 with a PORT option", with_option(door32(0, -1), Option::FOSSIL, 0), facts(),
       Path::FOSSIL, Source::STDIO},
      // 6. DOOR32.SYS of a remote type without a handle: standard input and output.
      {"DOOR32 telnet handle -1", door32(2, -1), facts(), Path::FOSSIL, Source::STDIO},
      {"DOOR32 serial handle -1", door32(1, -1), facts(), Path::FOSSIL, Source::STDIO},
      // 7. A COM number: the device QPOOL_COMn names, standard I/O without one, none when empty.
      {"DOOR.SYS COM1 without QPOOL_COM1", door_sys(1), facts(), Path::COM, Source::STDIO, 0,
       0x3F8},
      {"DOOR.SYS COM1 with QPOOL_COM1", door_sys(1), facts({{"QPOOL_COM1", "/dev/ttyUSB0"}}),
       Path::COM, Source::DEVICE, 0, 0x3F8, "/dev/ttyUSB0"},
      {"DOOR.SYS COM2 with QPOOL_COM2 empty", door_sys(2), facts({{"QPOOL_COM2", ""}}), Path::COM,
       Source::NO_DEVICE, 0, 0x2F8, "no line is mapped to COM2 (QPOOL_COM2 is empty)"},
      {"DOOR.SYS COM7", door_sys(7), facts(), Path::COM, Source::NONE},
      // 8. DOOR32.SYS type 0: local, unless the door leads its session on its stdio terminal.
      {"DOOR32 type 0", door32(0, -1), facts(), Path::LOCAL, Source::NONE},
      {"DOOR32 type 0 on a BBS's pty", door32(0, -1), leading_session(), Path::FOSSIL,
       Source::STDIO},
      {"DOOR32 type 0 with a socket handle", door32(0, 11), handed(Handle::SOCKET), Path::LOCAL,
       Source::NONE},
  };
  for (const Case& c : cases) {
    const LineDecision decision = decide_line(c.request, c.facts);
    EXPECT_EQ(decision.choice.path, c.path) << c.name;
    EXPECT_EQ(decision.source, c.source) << c.name;
    EXPECT_EQ(decision.choice.fossil_port, c.fossil_port) << c.name;
    EXPECT_EQ(decision.choice.uart.base, c.uart_base) << c.name;
    EXPECT_EQ(decision.device, c.device) << c.name;
    EXPECT_FALSE(decision.why.empty()) << c.name;
  }
}

TEST(LineRule, AHandedOverDescriptorIsTheOneTheDropFileNames) {
  const LineDecision decision = decide_line(door32(2, 11), handed(Handle::SOCKET));
  EXPECT_EQ(decision.handle, 11);
  EXPECT_EQ(decision.why, "DOOR32.SYS type 2 hands over descriptor 11, a socket open at start");
}

}  // namespace
}  // namespace qpool::host
