#include "door/sysop/sysop_keys.hpp"

namespace qpool::door {

void SysopKeys::attach() {
  door_.set_status_refresh([this] { refresh_status(); });
  door_.set_sysop_key([this](std::uint16_t key) { return sysop_key(key); });
}

bool SysopKeys::takes_board_flags() const {
  const DropFileKind kind = door_.call.drop_file_kind;
  return kind != DropFileKind::DOOR_SYS && kind != DropFileKind::CALLINFO_BBS;
}

// Not built yet: the other function keys (end the call, chat, shell, screen and flag toggles);
// they are not taken, so they go to the game.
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
    default:
      return false;
  }
}

}  // namespace qpool::door
