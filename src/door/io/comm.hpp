#pragma once
// The caller's line as the door's output and input see it: text send, single-byte send, receive
// count and receive, the modem lines and DTR, paced modem commands, and the opening and closing
// of the port with the door's interrupt hooks. comm_open chooses the line for the call: our own
// UART (driven through its registers and its interrupt), the BBS's FOSSIL driver, or none in a
// local call; the operations go to it. In local mode, or with no port open, the sends do
// nothing.
#include <cstdint>
#include <functional>
#include <string_view>

#include "door/io/door_state.hpp"
#include "door/io/door_tick.hpp"
#include "door/io/fossil_line.hpp"
#include "door/io/local_screen.hpp"
#include "door/io/serial_line.hpp"
#include "door/io/uart_driver.hpp"
#include "pc/pc.hpp"

namespace qpool::door {

class Comm {
 public:
  Comm(pc::Pc& pc, DoorState& state, LocalScreen& screen);
  Comm(const Comm&) = delete;
  Comm& operator=(const Comm&) = delete;
  ~Comm();

  void comm_send_text(std::string_view text);
  void comm_put_char(std::uint8_t byte);
  std::uint16_t comm_rx_count() { return line_->rx_count(); }
  std::uint16_t comm_get_byte() { return line_->get_byte(); }
  std::uint16_t comm_tx_count() const { return line_->tx_count(); }
  std::uint16_t comm_tx_free() const;
  std::uint16_t comm_drain() { return line_->drain(); }
  std::uint16_t comm_line_status() { return line_->line_status(); }
  void comm_kick_transmitter() { line_->kick_transmitter(); }

  std::uint16_t comm_carrier_present();
  // The modem status byte (bit 4 CTS, bit 5 DSR, bit 7 DCD): the UART's MSR, or the FOSSIL
  // driver's status call.
  std::uint8_t comm_modem_status() { return line_->modem_status(); }
  void comm_raise_dtr() { line_->raise_dtr(); }
  void comm_lower_dtr() { line_->lower_dtr(); }
  // One byte straight to the line, past any queued output.
  void comm_send_direct(std::uint8_t byte) { line_->send_direct(byte); }
  // Waits until the transmitter can take a direct byte; gives up once the keyboard timed out.
  void comm_wait_thr_empty() { line_->wait_thr_empty(); }
  // Sends a command to the modem byte by byte, each one sent before the next is written.
  void comm_modem_command(std::string_view text);
  // Sets the UART up again (the sysop's DOS shell does, as programs run from it may have
  // reprogrammed it).
  void comm_uart_setup() { uart_.setup(); }
  // Throws queued output away and lifts an XOFF, so that closing a blocked line cannot wait on
  // it.
  void comm_discard_output();
  // Throws away the output our UART still has queued, except what finishes an escape sequence the
  // caller's terminal has begun to receive: a call that has ended tells the caller so at once,
  // rather than after the rest of a screen (or never, on a line whose caller has stopped
  // reading). A FOSSIL driver's buffer is the driver's own.
  void comm_drop_queued_output();
  // False when the caller's line has no modem behind it (a socket, a pipe, a pty): there is
  // nobody to take it off hook.
  bool comm_modem_on_line() const { return line_->modem_on_line(); }
  bool comm_line_gone() const { return line_->line_gone(); }

  // The FOSSIL initialise request with `request` (1C00h or 0400h) on `port`; true when a driver
  // answered with its signature.
  bool fossil_initialise(std::uint16_t request, std::uint16_t port) {
    return fossil_.initialise(request, port);
  }

  void comm_open(std::uint16_t com_port);
  void comm_close();

  // The keyboard poll that output waits and drains run.
  void set_key_poll(std::function<void()> poll) { context_.key_poll = std::move(poll); }
  // The sysop's key dispatch, for the F8 a Ctrl-Break finds unread (see on_ctrl_break).
  void set_sysop_key(std::function<bool(std::uint16_t)> dispatch) {
    sysop_key_ = std::move(dispatch);
  }

  // Our UART's driver, whether or not it is the line of this call.
  const UartDriver& uart() const { return uart_; }
  // The clock tick that comm_open puts on the timer vector.
  DoorTick& tick() { return tick_; }

 private:
  bool sending() const { return !(state_.local_mode & 1) && (state_.port_open & 1); }
  void install_break_hook();
  void on_ctrl_break();
  bool sysop_exit_unread();
  void remove_hooks();

  pc::Pc& pc_;
  DoorState& state_;
  LocalScreen& screen_;
  LineContext context_;
  NoLine none_;
  FossilLine fossil_;
  UartDriver uart_;
  SerialLine* line_ = &none_;
  pc::Handler previous_break_;
  std::function<bool(std::uint16_t)> sysop_key_;
  DoorTick tick_;
};

}  // namespace qpool::door
