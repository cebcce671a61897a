#include "door/sysop/sysop_keys.hpp"

namespace qpool::door {

void SysopKeys::attach() {
  door_.set_hooks(InputHooks{
      .check_time_left = {},
      .refresh_status = [this] { refresh_status(); },
      .sysop_key = [this](std::uint16_t key) { return sysop_key(key); },
  });
}

// Not built yet: the sysop's function keys (end the call, chat, shell, screen toggle). No key is
// taken, so every local key goes to the game.
bool SysopKeys::sysop_key(std::uint16_t) { return false; }

// Not built yet: the status bar on rows 24 and 25. The request is only cleared; the two rows stay
// as the window left them.
void SysopKeys::refresh_status() { door_.state().status_refresh_due = 0; }

}  // namespace qpool::door
