// The door on the host machine: the sysop's terminal when it has one, the real clock.
#include <cstdio>
#include <exception>
#include <optional>

#include "door/call/command_line.hpp"
#include "door/call/port_option.hpp"
#include "game/entry.hpp"
#include "game/version.hpp"
#include "host/host_machine.hpp"

int main(int argc, char** argv) {
  const qpool::door::CommandLineResult read = qpool::door::read_command_line(argc, argv);
  if (!read.error.empty()) {
    std::fprintf(stderr, "qpool: %s\n", read.error.c_str());
    return 1;
  }
  const qpool::door::CommandLine& command_line = read.line;
  if (command_line.options.help) {
    std::fputs(qpool::door::command_line_help().data(), stdout);
    return 0;
  }
  if (command_line.options.version) {
    std::printf("qpool %s\n", QPOOL_VERSION);
    return 0;
  }
  using Kind = qpool::door::PortOption::Kind;
  const qpool::door::PortOption port = qpool::door::parse_port_option(command_line.port_word());
  std::optional<std::uint16_t> fossil;
  std::optional<qpool::pc::ComPort> uart;
  if (port.kind == Kind::FOSSIL) fossil = port.fossil_port;
  if (port.kind == Kind::UART) uart = {port.base, port.irq};
  auto machine = qpool::host::make_host_machine(fossil, uart);
  try {
    const int code = qpool::qpool_main(machine->pc(), command_line);
    machine->finish();
    return code;
  } catch (const std::exception& error) {
    machine->finish();  // the terminal first, so the message can be read
    std::fprintf(stderr, "qpool: %s\n", error.what());
    return 1;
  }
}
