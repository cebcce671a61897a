#include "door/io/door_input.hpp"

#include "text/letter_case.hpp"

namespace qpool::door {

std::uint16_t DoorInput::door_get_local_key() {
  local_ext_key_pending = 0;
  if (!pc_.bios_key_waiting()) {
    last_local_key = 0;
    return 0;
  }
  const std::uint16_t key = pc_.bios_read_key();
  if ((key & 0xFF) != 0) {
    last_local_key = key & 0xFF;
  } else {
    local_ext_key_pending = 1;
    if (hooks_.sysop_key && hooks_.sysop_key(key)) {
      local_ext_key_pending = 0;
      last_local_key = 0;
      last_key_source = 1;
      reset_idle();
      return 0;
    }
    last_local_key = key;
  }
  reset_idle();
  last_key_source = 1;
  return last_local_key;
}

// A NUL from the caller announces a scan code: the pair reaches the program as one Enter.
std::uint16_t DoorInput::door_get_remote_key() {
  if (comm_.comm_rx_count() == 0) return 0;
  last_key_source = 2;
  const auto b = static_cast<std::uint8_t>(comm_.comm_get_byte());
  if (remote_nul_prefix == 1) {
    if (b == 0x0E) return 0;
    remote_nul_prefix = 0;
    return 0x0D;
  }
  if (b == 0) {
    remote_nul_prefix = 1;
    return 0;
  }
  return b;
}

std::uint16_t DoorInput::door_poll_key() {
  if (hooks_.check_time_left) hooks_.check_time_left();
  if (state_.status_refresh_due != 0 && hooks_.refresh_status) hooks_.refresh_status();
  last_key_source = 0;
  if (const std::uint16_t key = door_get_local_key(); key != 0) return key;
  return door_get_remote_key();
}

std::uint16_t DoorInput::door_inkey() {
  const std::uint16_t key = door_poll_key();
  // Nothing came: give the time slice away, so that a door waiting for a key costs no CPU. A call
  // that ended during the poll (a tick that found the carrier gone, a Ctrl-Break) is not slept
  // on: with the caller gone no tick may be due to wake the wait again.
  if (key == 0 && last_key_source == 0 && state_.call_ended != 1) pc_.give_up_time_slice();
  return key;
}

std::uint16_t DoorInput::door_wait_key() {
  for (;;) {
    const std::uint16_t key = door_inkey();
    if (state_.call_ended == 1) return 1;
    if (key != 0) return key;
  }
}

std::uint16_t DoorInput::door_key_is(std::uint16_t key) { return door_inkey() == key ? 1 : 0; }

void DoorInput::door_get_line() {
  door_input_line.fill(0);
  std::size_t length = 0;
  state_.status_refresh_due = 0;
  while (state_.call_ended != 1) {
    auto k = static_cast<std::uint8_t>(door_inkey());
    if (last_key_source == 1 && local_ext_key_pending == 1) {
      k = 0x0D;  // an extended local key nobody took ends the line like Enter
      last_key_source = 0;
    }
    if (k == 0x0D) break;
    if (k == 0) continue;
    if (k == 0x08) {
      if (length > 0) {
        out_.door_backspace(1);
        door_input_line[--length] = 0;
      }
      continue;
    }
    if (k < 0x20) continue;
    if (length == kLineMax) {
      out_.door_puts("\x07");
      continue;
    }
    door_input_line[length++] = static_cast<char>(k);
    out_.door_puts(std::string_view(&door_input_line[length - 1], 1));
  }
  for (std::size_t i = 0; i < length; ++i)
    door_input_line[i] = text::upper_cased(door_input_line[i]);
}

}  // namespace qpool::door
