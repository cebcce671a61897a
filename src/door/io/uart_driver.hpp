#pragma once
// The interrupt-driven driver of an 8250, 16450 or 16550A UART: a receive ring the interrupt
// service fills, a transmit ring it drains, receive flow control through RTS, transmit flow
// control through the caller's XOFF and the modem's CTS, and the port's opening and closing.
// The baud rate and character format are never touched: the port runs as the BBS left it.
//
// The rings are shared with the interrupt service: the main program changes their counts only
// with interrupts disabled; heads are written by the producer and tails by the consumer.
#include <array>
#include <cstdint>
#include <string_view>

#include "door/io/serial_line.hpp"
#include "text/escape_sequence.hpp"

namespace qpool::door {

// A ring of 2^n bytes whose indices wrap by masking.
template <std::uint16_t Size>
struct ByteRing {
  static constexpr std::uint16_t kMask = Size - 1;
  std::array<std::uint8_t, Size> bytes{};
  std::uint16_t head = 0;
  std::uint16_t tail = 0;
  std::uint16_t count = 0;
};

class UartDriver : public SerialLine {
 public:
  static constexpr std::uint16_t kRxRingSize = 128;
  static constexpr std::uint16_t kTxRingSize = 2048;
  static constexpr std::uint16_t kTxCapacity = kTxRingSize - 1;
  // RTS drops when this many bytes wait unread, and rises again once the program has read the
  // ring down to kRxResume. The ring's room above kRxStop takes the bytes that were already on
  // their way when RTS dropped (the UART's FIFO), so a caller typing ahead of a program that reads
  // nothing for a while loses nothing; only a far end that goes on sending regardless fills it.
  static constexpr std::uint16_t kRxStop = 96;
  static constexpr std::uint16_t kRxResume = 64;

  explicit UartDriver(LineContext& context) : context_(context) {}
  UartDriver(const UartDriver&) = delete;
  UartDriver& operator=(const UartDriver&) = delete;
  // A port still open (the program never closed it) gets its vector and mask bit back.
  ~UartDriver() override;

  // Selects the port of COM `com_port` (unless the port option chose one), raises DTR and
  // tests the carrier; with a carrier, installs the interrupt service and sets the port up.
  // False when no port was selected (a COM number outside 1-4).
  bool open(std::uint16_t com_port);
  void close() override;
  // Interrupt enables, FIFO and MCR: at open, at every DTR raise, and after the DOS shell.
  void setup();

  void put_char(std::uint8_t byte) override;
  void send_text(std::string_view text) override;
  std::uint16_t rx_count() override;
  std::uint16_t get_byte() override;
  std::uint16_t tx_count() const override { return tx_.count; }
  std::uint16_t drain() override;
  std::uint16_t line_status() override;
  void kick_transmitter() override;
  void abandon_output() override { tx_.count = 0; }
  void discard_output() override;
  // Throws away the output still queued, all but the bytes that finish an escape sequence the
  // line has already begun: what follows on the caller's terminal (the closing message) is then
  // never read as part of a sequence.
  void drop_queued_output() override;
  std::uint8_t modem_status() override { return in(kModemStatus); }
  void raise_dtr() override;
  void lower_dtr() override;
  void send_direct(std::uint8_t byte) override;
  void wait_thr_empty() override;
  bool modem_on_line() const override;
  bool line_gone() const override;

  // The interrupt service on the UART's vector.
  void service_interrupt();

  const ByteRing<kRxRingSize>& rx_ring() const { return rx_; }
  const ByteRing<kTxRingSize>& tx_ring() const { return tx_; }

 private:
  // Registers, as offsets from the base address.
  static constexpr std::uint16_t kData = 0;  // receive buffer / transmit holding register
  static constexpr std::uint16_t kInterruptEnable = 1;
  static constexpr std::uint16_t kInterruptId = 2;  // IIR on read, FCR on write
  static constexpr std::uint16_t kLineControl = 3;
  static constexpr std::uint16_t kModemControl = 4;
  static constexpr std::uint16_t kLineStatus = 5;
  static constexpr std::uint16_t kModemStatus = 6;

  // Where the service loop goes next.
  enum class Step { kReceive, kTransmit, kStop, kNext, kDone };
  Step dispatch(std::uint8_t iir);
  Step step_receive();
  Step step_transmit();
  Step step_stop();
  Step step_next();
  void receive_handler();
  void store_received(std::uint8_t byte);
  void transmit_handler();

  // Where the bytes that have left the transmit ring stand among the escape sequences they may
  // hold: outside one, just after ESC, or inside a control sequence (ESC [ ... final byte).

  bool enqueue(std::uint8_t byte);
  bool wait_for_room();
  bool wait_while_paused();
  bool send_ended() const;
  void fail_send();
  void pause();

  void rearm_transmitter();
  void stop_transmitter();
  void raise_rts() { out(kModemControl, 0x0B); }
  void keep_rts();
  void lower_rts() { out(kModemControl, 0x09); }
  std::uint16_t finish_drain(std::uint16_t result);
  // How a drain cycle ended, and what it watches across cycles: the ring's count when the line
  // last moved, and the steps since then in which nothing held the line.
  enum class Cycle { kEmptied, kCallEnded, kStuck, kRan };
  struct DrainWatch {
    std::uint16_t count;
    std::uint16_t still_steps;
  };
  Cycle drain_cycle(DrainWatch& watch);
  bool stuck(DrainWatch& watch);
  bool transmitter_empty();

  void install_interrupt();
  void remove_interrupt();

  std::uint8_t in(std::uint16_t reg);
  void out(std::uint16_t reg, std::uint8_t value);

  LineContext& context_;
  ByteRing<kRxRingSize> rx_;
  ByteRing<kTxRingSize> tx_;
  std::uint8_t lsr_ = 0;  // the line status the service loop last read
  text::EscapeState sent_ = text::EscapeState::OUTSIDE;
  std::uint8_t saved_lcr_ = 0;
  std::uint8_t saved_mcr_ = 0;
  std::uint8_t saved_pic_mask_ = 0;
  pc::Handler saved_vector_;
  bool interrupt_installed_ = false;
};

}  // namespace qpool::door
