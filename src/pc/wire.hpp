#pragma once
// The wire a UART stands on: the far side of the serial port. The host gives it a tty, a socket
// or a descriptor pair; the simulated machine a scripted line. The UART pulls received bytes as
// its receive buffer has room and hands over what it transmits at its own steps, so a wire never
// calls into the UART and a byte never waits in the model for lack of a callback.
#include <cstddef>
#include <cstdint>
#include <span>

namespace qpool::pc {

// The modem's status lines as the UART sees them, true when asserted.
struct ModemLines {
  bool cts = false;  // clear to send
  bool dsr = false;  // data set ready
  bool ri = false;   // ring indicator
  bool dcd = false;  // data carrier detect
  friend bool operator==(const ModemLines&, const ModemLines&) = default;
};

class Wire {
 public:
  virtual ~Wire() = default;
  // Takes bytes toward the far end; returns how many it took from the front of `bytes`. The ones
  // it leaves stay in the transmitter and are offered again at the next step.
  virtual std::size_t send(std::span<const std::uint8_t> bytes) = 0;
  // Fills the front of `room` with bytes that have arrived and returns how many. Bytes that do
  // not fit wait on the wire (a tty's or a socket's own buffer holds them).
  virtual std::size_t receive(std::span<std::uint8_t> room) = 0;
  // The modem's status lines now. Asked at every step and every modem-status read; a backend
  // whose lines cost a system call may answer from its last sample.
  virtual ModemLines modem_lines() = 0;
  // The UART's modem-control outputs, told only when they change. DTR off hangs up a modem. RTS
  // off asks the far end to hold its bytes: a wire that honours it gives nothing from `receive`
  // until RTS is on again, and the bytes wait on it; one that does not lets the program's own
  // receive ring overflow, as a modem without hardware flow control would.
  virtual void set_dtr(bool on) = 0;
  virtual void set_rts(bool on) = 0;
  // False when no modem stands at the far end (a socket, a pipe, a pty without modem lines):
  // nobody there hears a modem command, and dropping DTR is the only hang-up there is.
  virtual bool has_modem() const { return true; }
  // Runs at the end of each of the UART's steps: a wire that holds what it was sent, to pass it
  // on in blocks, passes on what has waited long enough.
  virtual void step() {}
  // Passes on at once whatever the wire holds back.
  virtual void flush() {}
  // The program has said what it had to say for now (it asks the keyboard for a key): what the
  // wire holds goes, unless the transmitter is still in the middle of a burst, whose rest would
  // follow in a write of its own; the end of the burst, or a wait, sends it all.
  virtual void flush_when_idle() { flush(); }
  // Bytes the wire took that have not reached the far end yet.
  virtual std::size_t unsent() const { return 0; }
  // Throws away what has not left yet, but for the bytes that end a control sequence the far end
  // is already in the middle of, so that what is sent next reads as text.
  virtual void purge_unsent() {}
  // True once the far end is known to be gone for good (a socket's end of file, a pty whose other
  // side closed, the host told of a hang-up). A modem's DCD can drop for a moment and come back,
  // so a wire with a modem behind it says so only when the host knows better.
  virtual bool hung_up() const { return false; }
  // True while a hang-up would wake the machine's wait by itself (it arrives on the line as input),
  // so that the program need not sample the carrier on the clock to learn of it.
  virtual bool hang_up_wakes() const { return false; }
};

// A port with nothing attached: sends vanish, nothing arrives, every modem line is low.
class NullWire : public Wire {
 public:
  std::size_t send(std::span<const std::uint8_t> bytes) override { return bytes.size(); }
  std::size_t receive(std::span<std::uint8_t>) override { return 0; }
  ModemLines modem_lines() override { return {}; }
  void set_dtr(bool) override {}
  void set_rts(bool) override {}
  bool has_modem() const override { return false; }
};

}  // namespace qpool::pc
