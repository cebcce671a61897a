#pragma once
// The sysop's local screen: echo of the door's output, the current text attribute, the cursor, and
// the window above the status bar (rows 24 and 25), kept by two hooks that sit in front of the
// video and DOS output services, so that any DOS output scrolls inside the window.
// Rows and columns are 1-based in the operations and 0-based in the hook rules.
#include <cstdint>
#include <string_view>

#include "door/io/door_state.hpp"
#include "pc/pc.hpp"

namespace qpool::door {

class LocalScreen {
 public:
  LocalScreen(pc::Pc& pc, DoorState& state) : pc_(pc), state_(state) {}
  LocalScreen(const LocalScreen&) = delete;
  LocalScreen& operator=(const LocalScreen&) = delete;
  ~LocalScreen();

  void local_echo_text(std::string_view text);
  void local_putc(std::uint8_t byte);
  void local_write(std::string_view text);
  void local_control(std::string_view sequence);
  void local_set_attr(std::uint16_t attr) { local_attr_ = static_cast<std::uint8_t>(attr); }
  std::uint16_t local_get_attr() const { return local_attr_; }
  void local_goto(int row, int col);
  int local_cursor_row();
  int local_cursor_col();
  void local_advance();
  void local_clear_screen();
  void local_window_full();
  void local_window_restore();

  // Puts the video and DOS hooks in front of the services (at port open) and takes them away.
  void install_hooks();
  void remove_hooks();
  bool hooks_installed() const { return hooked_; }
  int window_bottom() const { return window_bottom_; }

 private:
  void video_hook(pc::Regs& regs);
  void dos_hook(pc::Regs& regs);
  void scroll_window();
  bool line_feed_scrolls();

  pc::Pc& pc_;
  DoorState& state_;
  std::uint8_t local_attr_ = 0x00;
  int window_bottom_ = 22;
  int last_clamp_row_ = 0;
  bool hooked_ = false;
  pc::Handler previous_video_;
  pc::Handler previous_dos_;
};

}  // namespace qpool::door
