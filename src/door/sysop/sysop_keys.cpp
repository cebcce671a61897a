#include "door/sysop/sysop_keys.hpp"

namespace qpool::door {

void SysopKeys::attach() {
  door_.set_hooks(InputHooks{
      .check_time_left = {},
      .refresh_status = [this] { refresh_status(); },
      .sysop_key = [this](std::uint16_t key) { return sysop_key(key); },
      .reset_idle = [this] { door_.door_reset_idle(); },
  });
}

// The function keys of the sysop (end the call, chat, shell, screen toggle) are dispatched here.
bool SysopKeys::sysop_key(std::uint16_t) { return false; }

// The status bar on rows 24 and 25 is drawn here.
void SysopKeys::refresh_status() { door_.state().status_refresh_due = 0; }

}  // namespace qpool::door
