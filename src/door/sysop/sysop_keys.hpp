#pragma once
// The sysop's keys and status line on the local screen: registers the status-line refresh and the
// sysop key dispatch in the door's key poll when the call opens. The keys end the call (F8), switch
// the local screen off and on (F9), chat with the caller (F10), page through the status bar
// (Alt-H) and toggle the flags a PCBoard-like board reads back (F3, F4, F7, Alt-N, Alt-X).
#include <cstddef>

#include "door/call/door.hpp"
#include "door/sysop/status_line.hpp"

namespace qpool::door {

// The BIOS values of the sysop's keys: scan code in the high byte, 0 in the low byte.
namespace sysop_key_value {
inline constexpr std::uint16_t kAltH = 0x2300;
inline constexpr std::uint16_t kAltN = 0x3100;
inline constexpr std::uint16_t kAltX = 0x2D00;
}  // namespace sysop_key_value

class SysopKeys {
 public:
  explicit SysopKeys(Door& door) : door_(door), status_(door) {}
  // Puts the sysop's hooks into the key poll.
  void attach();
  // A local extended key; true when a sysop function took it.
  bool sysop_key(std::uint16_t key);
  void refresh_status() { status_.refresh_status(); }
  StatusLine& status() { return status_; }

 private:
  // PCBoard's flags exist only for the drop files that PCBoard-like boards read back.
  bool takes_board_flags() const;
  // The flag turned over; with PCBOARD.SYS also written into its image at `offset`.
  std::uint16_t toggle_flag(std::uint16_t value, std::size_t offset);
  void end_call();
  void toggle_local_display();
  void toggle_board_flag(std::uint16_t key);

  Door& door_;
  StatusLine status_;
};

}  // namespace qpool::door
