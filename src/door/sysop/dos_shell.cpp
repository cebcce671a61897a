#include "door/sysop/dos_shell.hpp"

namespace qpool::door {

namespace {

// The tick itself sets and clears the flag with interrupts disabled; so does the shell.
void set_tick_busy(Door& door, std::uint16_t busy) {
  door.pc().disable_interrupts();
  door.state().tick_busy = busy;
  door.pc().enable_interrupts();
}

// A failure to start is passed over: the sysop is simply back at once.
void run_command_interpreter(pc::Pc& pc) {
  const auto comspec = pc.environment("COMSPEC");
  if (comspec && !comspec->empty()) pc.dos_exec(*comspec, "");
}

// Programs run from the shell may have reprogrammed the UART; a FOSSIL driver keeps its own.
void set_uart_up_again(Door& door) {
  const DoorState& st = door.state();
  if (!(st.port_open & 1) || st.fossil_mode == 1) return;
  door.pc().disable_interrupts();
  door.comm().comm_uart_setup();
  door.pc().enable_interrupts();
}

}  // namespace

void dos_shell(Door& door, StatusLine& status) {
  door.door_newline();
  door.door_puts(kShellLeftText);
  door.door_newline();
  set_tick_busy(door, 1);  // no carrier sample, idle count or status refresh meanwhile
  door.screen().local_window_full();
  const std::uint16_t attr = door.screen().local_get_attr();
  run_command_interpreter(door.pc());
  door.screen().local_set_attr(attr);
  set_uart_up_again(door);
  set_tick_busy(door, 0);
  status.blank_status();
  status.refresh_status();  // which also puts the window back above the bar
  door.door_newline();
  door.door_puts(kShellBackText);
  door.door_newline();
}

}  // namespace qpool::door
