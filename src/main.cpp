// The door on the host machine: the sysop's terminal when it has one, the real clock.
#include <cstdio>
#include <exception>
#include <optional>

#include "game/entry.hpp"
#include "host/host_machine.hpp"

int main(int argc, char** argv) {
  std::optional<qpool::pc::ComPort> uart;
  if (const auto named = qpool::uart_port_of_options(argc, argv)) uart = {named->base, named->irq};
  auto machine = qpool::host::make_host_machine(qpool::fossil_port_of_options(argc, argv), uart);
  try {
    const int code = qpool::qpool_main(machine->pc(), argc, argv);
    machine->finish();
    return code;
  } catch (const std::exception& error) {
    machine->finish();  // the terminal first, so the message can be read
    std::fprintf(stderr, "qpool: %s\n", error.what());
    return 1;
  }
}
