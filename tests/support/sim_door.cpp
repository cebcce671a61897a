#include "sim_door.hpp"

namespace qpool::test {

sim::SimFossil& SimDoor::open_remote(bool color) {
  fossil_ = std::make_unique<sim::SimFossil>(machine.pc(), 0);
  door::DoorState& st = door.state();
  st.fossil_mode = 1;
  st.fossil_port = 0;
  st.port_open = 1;
  st.local_mode = 0;
  st.local_display_on = 1;
  st.ansi_enabled = 1;
  st.color_enabled = color ? 1 : 0;
  door.comm().comm_open(0);
  return *fossil_;
}

void SimDoor::open_local(bool color) {
  door::DoorState& st = door.state();
  st.local_mode = 1;
  st.local_display_on = 1;
  st.ansi_enabled = 1;
  st.color_enabled = color ? 1 : 0;
  door.comm().comm_open(0);
}

}  // namespace qpool::test
