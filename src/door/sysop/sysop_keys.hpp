#pragma once
// The sysop's keys and status line on the local screen: registers the status-line refresh and the
// sysop key dispatch in the door's key poll when the call opens. Neither is built yet: the hooks
// are in place and do nothing.
#include "door/call/door.hpp"

namespace qpool::door {

class SysopKeys {
 public:
  explicit SysopKeys(Door& door) : door_(door) {}
  // Puts the sysop's hooks into the key poll.
  void attach();
  // A local extended key; true when a sysop function took it.
  bool sysop_key(std::uint16_t key);
  void refresh_status();

 private:
  Door& door_;
};

}  // namespace qpool::door
