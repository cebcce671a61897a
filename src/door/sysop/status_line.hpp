#pragma once
// The status bar on rows 24 and 25 of the sysop's screen: who is on, from where, at what speed, the
// clock, the date and the sysop's flags; on request a page of the sysop's keys or of the serial
// port. It is drawn only into the local screen; the caller never sees it.
#include <cstdint>
#include <string>

#include "door/call/door.hpp"

namespace qpool::door {

enum StatusPage : std::uint16_t {
  STATUS_MAIN = 1,
  STATUS_HELP = 2,
  STATUS_COM = 3,
  STATUS_FLAG = 5,
  STATUS_BLANK = 6,
};

// The serial port's state as the port page shows it.
struct PortView {
  std::uint16_t tx_burst = 0;     // 15 with a 16550A's FIFO on
  std::uint16_t tx_xoff = 0;      // the caller's XOFF holds our output
  std::uint16_t tx_overflow = 0;  // low byte nonzero once the send queue filled
  std::uint16_t dcd_on = 0;
  std::uint16_t dsr_on = 0;
  std::uint16_t dtr_on = 0;
  std::uint16_t tx_blocked = 0;  // bit 0: CTS is holding the transmitter
};

class StatusLine {
 public:
  static constexpr std::uint8_t kBarAttr = 0x70;
  static constexpr std::uint8_t kNodeAttr = 0x0B;
  static constexpr std::uint8_t kHighlightAttr = 0xF0;

  explicit StatusLine(Door& door) : door_(door) {}

  void draw_status();
  void refresh_status();
  void blank_status();
  void next_status_page();
  // mode 0 toggles the sysop-next letter N, mode 1 the letter X.
  void show_flag_page(std::uint16_t letter_mode);

  std::uint16_t status_page = STATUS_MAIN;
  std::uint16_t flag_letter_mode = 2;
  std::string row24_text;
  std::string row25_text;

 private:
  PortView read_port();
  bool may_draw() const;
  void draw_node_field();
  void draw_page(std::uint16_t page);
  void draw_main();
  void draw_help();
  void draw_com();
  void draw_flag();
  void draw_blank();
  void show_sysop_next();
  std::string main_row24() const;
  std::string main_row25() const;
  bool shows_node_in_bar_colour() const;

  Door& door_;
};

}  // namespace qpool::door
