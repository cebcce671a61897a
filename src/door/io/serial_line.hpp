#pragma once
// One way of reaching the caller's line: our own UART, a FOSSIL driver, or none. comm_open
// chooses one for the call and every serial operation goes to it, so that the UART's rings,
// interrupt and flow control, the FOSSIL driver's calls and the inert line of a local call each
// live in one class, and the question of which one it is gets asked once rather than in every
// operation. What the operations share (the local and port-open tests of the sends, the paced
// modem command, the classing of the modem status) stays in Comm.
#include <cstdint>
#include <functional>
#include <string_view>

#include "door/io/door_state.hpp"
#include "pc/pc.hpp"

namespace qpool::door {

// Modem status bits, as the UART's MSR and the FOSSIL status call give them.
struct ModemStatus {
  static constexpr std::uint8_t kCts = 0x10;
  static constexpr std::uint8_t kDsr = 0x20;
  static constexpr std::uint8_t kDcd = 0x80;
};

// What every line works with: the machine, the door's flags, and the keyboard poll that waits
// run (the sysop's keys still work while output waits; a key read there is lost).
struct LineContext {
  pc::Pc& pc;
  DoorState& state;
  std::function<void()> key_poll;
  // Every byte a FOSSIL read takes restarts the caller's idle count.
  std::function<void()> reset_idle;

  void poll_keys() const {
    if (key_poll) key_poll();
  }
  // comm_line_status's reading of a modem status byte: 0 lines fine, 1 CTS low with carrier, 3
  // no carrier (a missing carrier counts only while it is required).
  std::uint16_t classify(std::uint8_t modem_status) const;
};

class SerialLine {
 public:
  virtual ~SerialLine() = default;

  // The sends, once Comm has found the line open and the call remote.
  virtual void put_char(std::uint8_t byte) = 0;
  virtual void send_text(std::string_view text) = 0;

  virtual std::uint16_t rx_count() = 0;
  virtual std::uint16_t get_byte() = 0;
  virtual std::uint16_t tx_count() const = 0;
  virtual std::uint16_t drain() = 0;
  virtual std::uint16_t line_status() = 0;
  virtual void kick_transmitter() = 0;
  // Abandons queued output by its count alone, as a modem command does.
  virtual void abandon_output() = 0;
  // Empties the transmit ring and lifts an XOFF, as the close of a blocked line does.
  virtual void discard_output() = 0;
  // Throws away the output queued for a call that has ended under the game, but for the bytes
  // that end the control sequence under way, so that the closing message follows at once.
  virtual void drop_queued_output() = 0;

  virtual std::uint8_t modem_status() = 0;
  virtual void raise_dtr() = 0;
  virtual void lower_dtr() = 0;
  virtual void send_direct(std::uint8_t byte) = 0;
  virtual void wait_thr_empty() = 0;
  // False when the far end is a socket, a pipe or a pty: nobody there takes modem commands.
  virtual bool modem_on_line() const = 0;
  // True once the caller is known to be gone for good (a socket's end of file, a pty whose other
  // side closed, SIGHUP), as a modem's carrier can never say.
  virtual bool line_gone() const = 0;

  // The line's part of comm_close: output drained and the port given back as it was found.
  virtual void close() = 0;
};

// The line of a local call, or of a COM number that names no port: nothing is sent or received,
// and no modem line is ever up.
class NoLine : public SerialLine {
 public:
  explicit NoLine(LineContext& context) : context_(context) {}

  void put_char(std::uint8_t) override {}
  void send_text(std::string_view) override {}
  std::uint16_t rx_count() override { return 0; }
  std::uint16_t get_byte() override { return 0; }
  std::uint16_t tx_count() const override { return 0; }
  std::uint16_t drain() override { return context_.state.tx_blocked = 0; }
  std::uint16_t line_status() override { return 0; }
  void kick_transmitter() override {}
  void abandon_output() override {}
  void discard_output() override {}
  void drop_queued_output() override {}
  std::uint8_t modem_status() override { return 0; }
  void raise_dtr() override { context_.state.dtr_on = 1; }
  void lower_dtr() override { context_.state.dtr_on = 0; }
  void send_direct(std::uint8_t) override {}
  void wait_thr_empty() override {}
  bool modem_on_line() const override { return false; }
  bool line_gone() const override { return false; }
  void close() override {}

 private:
  LineContext& context_;
};

}  // namespace qpool::door
