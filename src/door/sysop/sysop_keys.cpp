#include "door/sysop/sysop_keys.hpp"

#include "door/call/drop_file_kinds.hpp"
#include "door/call/pcboard_image.hpp"
#include "door/sysop/dos_shell.hpp"
#include "door/sysop/sysop_chat.hpp"
#include "pc/bios_keys.hpp"

namespace qpool::door {

void SysopKeys::attach() {
  door_.set_status_refresh([this] { refresh_status(); });
  door_.set_status_blank([this] { status_.blank_status(); });
  door_.set_sysop_key([this](std::uint16_t key) { return sysop_key(key); });
}

bool SysopKeys::takes_board_flags() const {
  return !kind_row(door_.call.drop_file_kind).flag_keys_to_game;
}

// A key not taken goes on to the game as its BIOS value.
bool SysopKeys::sysop_key(std::uint16_t key) {
  status_.flag_letter_mode = 2;
  switch (key) {
    case sysop_key_value::kAltH:
      status_.next_status_page();
      return true;
    case sysop_key_value::kAltN:
      if (!takes_board_flags()) return false;
      status_.show_flag_page(0);
      return true;
    case sysop_key_value::kAltX:
      if (!takes_board_flags()) return false;
      status_.show_flag_page(1);
      return true;
    case pc::bios_keys::kF8:
      end_call();
      return true;
    case pc::bios_keys::kF9:
      toggle_local_display();
      return true;
    case pc::bios_keys::kF5:
      dos_shell(door_, status_);
      return true;
    case pc::bios_keys::kF10:
      sysop_chat(door_);
      return true;
    case pc::bios_keys::kF3:
    case pc::bios_keys::kF4:
    case pc::bios_keys::kF7:
      if (!takes_board_flags()) return false;
      toggle_board_flag(key);
      return true;
    default:
      return false;
  }
}

std::uint16_t SysopKeys::toggle_flag(std::uint16_t value, std::size_t offset) {
  const std::uint16_t now = value == 0 ? 1 : 0;
  if (kind_row(door_.call.drop_file_kind).keeps_image()) {
    door_.call.pcboard_image.set_yes_no(offset, now == 1);
  }
  return now;
}

// The game sees the call ended at its next test; the poll that took the key reports none.
void SysopKeys::end_call() {
  door_.state().exit_reason = EXIT_SYSOP;
  door_.state().call_ended = 1;
}

// While the screen is off nothing of the call is shown on it; when it comes back, what the caller
// saw meanwhile is not redrawn.
void SysopKeys::toggle_local_display() {
  DoorState& st = door_.state();
  LocalScreen& screen = door_.screen();
  st.local_display_on = toggle_flag(st.local_display_on, pcboard::kDisplayOn);
  if (st.local_display_on == 0) {
    screen.local_clear_screen();
    return;
  }
  screen.local_goto(1, 1);
  screen.local_write("<Screen Display On>");
  status_.blank_status();
  status_.refresh_status();
}

// The caller alarm silences the local warning tone while it is on.
void SysopKeys::toggle_board_flag(std::uint16_t key) {
  CallerInfo& caller = door_.caller;
  switch (key) {
    case pc::bios_keys::kF3:
      caller.printer_on = toggle_flag(caller.printer_on, pcboard::kPrinterOn);
      break;
    case pc::bios_keys::kF4:
      caller.page_bell_on = toggle_flag(caller.page_bell_on, pcboard::kPageBellOn);
      break;
    default:
      caller.caller_alarm_on = toggle_flag(caller.caller_alarm_on, pcboard::kCallerAlarmOn);
      door_.state().local_beep_off = caller.caller_alarm_on;
      break;
  }
  status_.refresh_status();
}

}  // namespace qpool::door
