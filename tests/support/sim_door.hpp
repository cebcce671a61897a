#pragma once
// A door on the simulated machine, for the tests of every layer above the platform.
#include <memory>
#include <string>

#include "door/call/door.hpp"
#include "sim/sim_fossil.hpp"
#include "sim/sim_machine.hpp"

namespace qpool::test {

struct SimDoor {
  sim::SimMachine machine;
  door::Door door{machine.pc()};

  // Opens the door for a remote caller over the simulated FOSSIL driver, as the start-up opens
  // it: output reaches the local screen and `fossil.sent` (empty at the start); the caller types
  // with `fossil.type`.
  sim::SimFossil& open_remote(bool color = true);
  // Sets the door's flags of a remote call over the simulated FOSSIL driver without opening the
  // door, so the local screen is as the machine started: for the tests of the output itself.
  sim::SimFossil& wire_remote(bool color = true);
  // Makes the door a remote call on our own UART at COM `com`, on a simulated line that has a
  // carrier unless `carrier` is false: output reaches the local screen and `line.sent`; the
  // caller sends with `line.type`.
  sim::SimLine& open_uart(int com = 1, bool carrier = true, pc::Uart16550::Settings settings = {},
                          bool color = true);
  // Makes the door a local call with the window hooks in place.
  void open_local(bool color = true);
  // The door's flags of a remote call with its local echo, as door_open leaves them.
  void set_remote(bool color);

  std::unique_ptr<sim::SimFossil> fossil_;
};

}  // namespace qpool::test
