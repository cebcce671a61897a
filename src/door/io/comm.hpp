#pragma once
// The caller's line as the door's output and input see it: text send, single-byte send, receive
// count and receive, and the opening and closing of the port with the door's interrupt hooks.
// Over a FOSSIL driver every operation is an interrupt 14h call on `fossil_port`; in local mode,
// or with no port open, the sends do nothing and nothing is received. Not built yet: the UART path
// (a port of our own, driven through its registers and its interrupt) beside the FOSSIL one; a
// call on such a port sends nothing and receives nothing.
#include <cstdint>
#include <string_view>

#include "door/io/door_state.hpp"
#include "door/io/door_tick.hpp"
#include "door/io/local_screen.hpp"
#include "pc/pc.hpp"

namespace qpool::door {

class Comm {
 public:
  Comm(pc::Pc& pc, DoorState& state, LocalScreen& screen)
      : pc_(pc), state_(state), screen_(screen), tick_(pc, state, *this) {}
  Comm(const Comm&) = delete;
  Comm& operator=(const Comm&) = delete;
  ~Comm();

  void comm_send_text(std::string_view text);
  void comm_put_char(std::uint8_t byte);
  std::uint16_t comm_rx_count();
  std::uint16_t comm_get_byte();
  std::uint16_t comm_carrier_present();
  void comm_raise_dtr();
  void comm_lower_dtr();
  void comm_modem_command(std::string_view text);
  // One byte straight to the line, past any queued output (the bell of the inactivity warning).
  void comm_send_direct(std::uint8_t byte);
  // Waits until the transmitter can take a direct byte; gives up once the keyboard timed out.
  void comm_wait_thr_empty();
  // The modem status byte (bit 4 CTS, bit 5 DSR, bit 7 DCD): the FOSSIL status call, or our
  // UART's modem status register.
  std::uint8_t comm_modem_status();

  // The FOSSIL initialise request with `request` (1C00h or 0400h in AX) on `port`; true when a
  // driver answered with its signature.
  bool fossil_initialise(std::uint16_t request, std::uint16_t port);

  void comm_open(std::uint16_t com_port);
  void comm_close();

  // The clock tick that comm_open puts on the timer vector.
  DoorTick& tick() { return tick_; }

  std::uint16_t dtr_on = 0;
  std::uint16_t ctrl_k_seen = 0;

 private:
  bool sending() const { return !(state_.local_mode & 1) && (state_.port_open & 1); }
  pc::Regs fossil(std::uint8_t function, std::uint8_t al = 0);
  void install_break_hook();

  pc::Pc& pc_;
  DoorState& state_;
  LocalScreen& screen_;
  pc::Handler previous_break_;
  DoorTick tick_;
};

}  // namespace qpool::door
