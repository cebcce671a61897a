// The door on the host machine: the caller's line as the BBS hands it over, the sysop's terminal
// when it has one that does not carry the caller, the real clock.
#include <cstdio>
#include <exception>

#include "door/call/command_line.hpp"
#include "game/entry.hpp"
#include "game/version.hpp"
#include "host/caller_line.hpp"
#include "host/host_machine.hpp"

namespace {

qpool::host::HostOptions host_options(const qpool::door::DoorOptions& options,
                                      std::vector<int> open_at_start) {
  return {.connect_port = options.connect_port,
          .stdio = options.stdio,
          .local_screen = options.local_screen,
          .stream = {.telnet = options.telnet,
                     .utf8 = options.utf8,
                     .home_after_clear = options.home_after_clear},
          .verbose = options.verbose,
          .open_at_start = std::move(open_at_start)};
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything is opened: a drop file's handle may only name a descriptor the BBS gave us.
  std::vector<int> open_at_start = qpool::host::descriptors_open_now();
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
  auto machine =
      qpool::host::make_host_machine(host_options(command_line.options, std::move(open_at_start)));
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
