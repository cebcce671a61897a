#pragma once
// A door on the simulated machine, for the tests of every layer above the platform.
#include "door/call/door.hpp"
#include "door/platform/sim_machine.hpp"

namespace qpool::test {

struct SimDoor {
  pc::SimMachine machine;
  door::Door door{machine.pc()};
};

}  // namespace qpool::test
