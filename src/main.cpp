// The door on the host machine: the sysop's terminal when it has one, the real clock.
#include "door/platform/host_machine.hpp"
#include "game/entry.hpp"

int main(int argc, char** argv) {
  auto machine = qpool::pc::make_host_machine();
  const int code = qpool::qpool_main(machine->pc(), argc, argv);
  machine->console().restore();
  return code;
}
