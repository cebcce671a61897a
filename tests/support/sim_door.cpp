#include "sim_door.hpp"

#include <stdexcept>

namespace qpool::test {

sim::SimFossil& SimDoor::open_remote(bool color) {
  fossil_ = std::make_unique<sim::SimFossil>(machine.pc(), 0);
  // The caller as the game's own DOOR.SYS reader leaves them: the door then reads no file.
  door.call.game_reads_drop_file = 1;
  door.caller.com_port = 1;
  door.caller.connect_speed = "38400";
  door.caller.minutes_left = 1440;  // a day: no test of this fixture runs out of time
  std::string path = "DOOR.SYS";
  if (door.door_open(path, "PORT:F:1") != door::DOOR_OK) {
    throw std::logic_error("the simulated door did not open");
  }
  door.door_set_ansi(1);  // as the start-up does right after the door opens
  door.state().color_enabled = color ? 1 : 0;
  fossil_->sent.clear();  // the caller's line starts once the door is open
  return *fossil_;
}

sim::SimFossil& SimDoor::wire_remote(bool color) {
  fossil_ = std::make_unique<sim::SimFossil>(machine.pc(), 0);
  set_remote(color);
  door::DoorState& st = door.state();
  st.fossil_mode = 1;
  st.fossil_port = 0;
  st.port_open = 1;
  door.comm().comm_open(0);
  return *fossil_;
}

void SimDoor::set_remote(bool color) {
  door::DoorState& st = door.state();
  st.local_mode = 0;
  st.local_display_on = 1;
  st.ansi_enabled = 1;
  st.color_enabled = color ? 1 : 0;
}

sim::SimLine& SimDoor::open_uart(int com, bool carrier, pc::Uart16550::Settings settings,
                                 bool color) {
  sim::SimLine& line = machine.attach_line(com, settings);
  line.set_carrier(carrier);
  set_remote(color);
  door.comm().comm_open(static_cast<std::uint16_t>(com));
  return line;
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
