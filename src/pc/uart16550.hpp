#pragma once
// The 16550A UART as a PC serial port: eight registers from its base address, 16-byte receive and
// transmit FIFOs, interrupt conditions masked by IER and reported by priority in IIR, the modem
// lines, and one interrupt line gated by OUT2. Register behaviour follows the National
// Semiconductor PC16550D data sheet. With its FIFOs off (or built as a 16450) it has a one-byte
// receive and transmit holding register and IIR bits 6-7 read 00b, as an 8250 or 16450 does.
//
// The UART moves bytes only at its steps, which the PC runs as time moves (at its waits, and once
// in a few of the program's port accesses while it computes): the transmit FIFO is handed to the
// wire, received bytes are pulled from the wire as far as the
// receive FIFO has room (a byte that does not fit waits on the wire, so a slow program loses
// nothing), and the modem lines are sampled. Between steps the line is quiet, so bytes below the
// receive trigger level report the character timeout at the step after they came, or at once
// when the wire had no more. Overrun happens only when the line cannot wait: `receive_byte` puts
// a byte in at once, as a serial line without flow control does.
//
// Left out: the baud rate and character format (the divisor latch and LCR are kept and read
// back, never acted on), parity, framing and break errors, loopback (MCR bit 4 is kept but bytes
// still go to the wire and MSR still shows the wire's lines), DMA mode and the scratch register's
// absence on an 8250.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "pc/port_device.hpp"
#include "pc/wire.hpp"

namespace qpool::pc {

class Pc;

class Uart16550 : public PortDevice {
 public:
  // Register offsets from the base address. +0 and +1 are the divisor latch while LCR bit 7
  // (DLAB) is set.
  static constexpr std::uint16_t kData = 0;  // RBR on read, THR on write
  static constexpr std::uint16_t kInterruptEnable = 1;
  static constexpr std::uint16_t kInterruptId = 2;  // IIR on read
  static constexpr std::uint16_t kFifoControl = 2;  // FCR on write
  static constexpr std::uint16_t kLineControl = 3;
  static constexpr std::uint16_t kModemControl = 4;
  static constexpr std::uint16_t kLineStatus = 5;
  static constexpr std::uint16_t kModemStatus = 6;
  static constexpr std::uint16_t kScratch = 7;
  static constexpr std::uint16_t kPortCount = 8;
  static constexpr std::size_t kFifoSize = 16;

  struct Ier {
    static constexpr std::uint8_t kReceivedData = 0x01;
    static constexpr std::uint8_t kThrEmpty = 0x02;
    static constexpr std::uint8_t kLineStatus = 0x04;
    static constexpr std::uint8_t kModemStatus = 0x08;
    static constexpr std::uint8_t kWritable = 0x0F;
  };
  // IIR bits 0-3: 01h when nothing is pending, else the highest condition.
  enum class IirCode : std::uint8_t {
    kNone = 0x01,
    kLineStatus = 0x06,
    kReceivedData = 0x04,
    kTimeout = 0x0C,
    kThrEmpty = 0x02,
    kModemStatus = 0x00,
  };
  struct Iir {
    static constexpr std::uint8_t kFifosEnabled = 0xC0;
  };
  struct Fcr {
    static constexpr std::uint8_t kEnable = 0x01;
    static constexpr std::uint8_t kClearReceive = 0x02;
    static constexpr std::uint8_t kClearTransmit = 0x04;
    static constexpr int kTriggerShift = 6;
  };
  struct Lcr {
    static constexpr std::uint8_t kDivisorLatch = 0x80;
  };
  struct Mcr {
    static constexpr std::uint8_t kDtr = 0x01;
    static constexpr std::uint8_t kRts = 0x02;
    static constexpr std::uint8_t kOut1 = 0x04;
    static constexpr std::uint8_t kOut2 = 0x08;  // gates the interrupt line on the PC
    static constexpr std::uint8_t kLoopback = 0x10;
    static constexpr std::uint8_t kWritable = 0x1F;
  };
  struct Lsr {
    static constexpr std::uint8_t kDataReady = 0x01;
    static constexpr std::uint8_t kOverrun = 0x02;
    static constexpr std::uint8_t kErrors = 0x1E;  // overrun, parity, framing, break
    static constexpr std::uint8_t kThrEmpty = 0x20;
    static constexpr std::uint8_t kTransmitterEmpty = 0x40;
  };
  struct Msr {
    static constexpr std::uint8_t kDeltaCts = 0x01;
    static constexpr std::uint8_t kDeltaDsr = 0x02;
    static constexpr std::uint8_t kTrailingEdgeRi = 0x04;
    static constexpr std::uint8_t kDeltaDcd = 0x08;
    static constexpr std::uint8_t kDeltas = 0x0F;
    static constexpr std::uint8_t kCts = 0x10;
    static constexpr std::uint8_t kDsr = 0x20;
    static constexpr std::uint8_t kRi = 0x40;
    static constexpr std::uint8_t kDcd = 0x80;
  };

  enum class Chip { k16550A, k16450 };  // a 16450 has no FIFOs and ignores FCR

  // The registers as a BBS leaves a port it answered a call on: 8 data bits, no parity, one stop
  // bit (LCR 03h), DTR, RTS and OUT2 on (MCR 0Bh). A program that saves MCR at start and writes
  // it back at the end then leaves DTR up, and the modem keeps the call.
  struct Settings {
    Chip chip = Chip::k16550A;
    std::uint16_t divisor = 1;
    std::uint8_t lcr = 0x03;
    std::uint8_t mcr = 0x0B;
  };

  explicit Uart16550(Wire& wire) : Uart16550(wire, Settings{}) {}
  Uart16550(Wire& wire, Settings settings);
  Uart16550(const Uart16550&) = delete;
  Uart16550& operator=(const Uart16550&) = delete;

  // Register access at `offset` from the base (only bits 0-2 decode).
  std::uint8_t read(std::uint16_t offset);
  void write(std::uint16_t offset, std::uint8_t value);

  // The UART's own step: modem lines sampled, transmit FIFO to the wire, received bytes in.
  void step();
  // A byte from a line that cannot wait: stored if the receive FIFO has room, else an overrun.
  void receive_byte(std::uint8_t byte);

  // Called with the new level each time the interrupt line changes (and at once if it is up).
  void set_interrupt_line(std::function<void(bool)> line);
  bool interrupt_line() const { return line_; }
  Wire& wire() { return wire_; }
  // The bus reaches the registers at `base` to `base` + 7 (see attach_uart).
  void set_base(std::uint16_t base) { base_ = base; }
  std::uint8_t read_port(std::uint16_t port) override;
  void write_port(std::uint16_t port, std::uint8_t value) override;
  const Wire& wire() const { return wire_; }

 private:
  // A fixed ring of up to kFifoSize bytes.
  class Fifo {
   public:
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    void push(std::uint8_t byte);
    std::uint8_t pop();
    void clear() { head_ = count_ = 0; }

   private:
    std::array<std::uint8_t, kFifoSize> bytes_{};
    std::size_t head_ = 0;
    std::size_t count_ = 0;
  };

  std::uint8_t read_rbr();
  std::uint8_t read_ier() const { return ier_; }
  std::uint8_t read_iir();
  std::uint8_t read_lcr() const { return lcr_; }
  std::uint8_t read_mcr() const { return mcr_; }
  std::uint8_t read_lsr();
  std::uint8_t read_msr();
  std::uint8_t read_scratch() const { return scratch_; }
  void write_thr(std::uint8_t value);
  void write_ier(std::uint8_t value);
  void write_fcr(std::uint8_t value);
  void write_lcr(std::uint8_t value) { lcr_ = value; }
  void write_mcr(std::uint8_t value);
  void write_scratch(std::uint8_t value) { scratch_ = value; }
  void write_divisor(bool high, std::uint8_t value);

  bool divisor_latched() const { return (lcr_ & Lcr::kDivisorLatch) != 0; }
  std::size_t capacity() const { return fifos_enabled_ ? kFifoSize : 1; }
  std::size_t trigger() const { return fifos_enabled_ ? trigger_ : 1; }
  IirCode highest_pending() const;
  void clear_transmit();
  void transmit();
  void pull_received();
  void sample_modem_lines();
  void note_line_changes(const ModemLines& now);
  std::uint8_t read_register(std::uint16_t offset);
  void write_register(std::uint16_t offset, std::uint8_t value);
  void tell_modem_outputs();
  void update_line();
  void tell_line(bool up);

  Wire& wire_;
  std::uint16_t base_ = 0;
  Chip chip_;
  Fifo receive_;
  Fifo transmit_;
  std::uint8_t rbr_ = 0;  // the byte last read: what an empty receive register reads back
  std::uint8_t ier_ = 0;
  std::uint8_t lcr_;
  std::uint8_t mcr_;
  std::uint8_t scratch_ = 0;
  std::uint16_t divisor_;
  bool fifos_enabled_ = false;
  std::size_t trigger_ = 1;
  std::uint8_t line_errors_ = 0;  // LSR bits 1-4 since the last LSR read
  std::uint8_t msr_deltas_ = 0;   // MSR bits 0-3 since the last MSR read
  ModemLines lines_;
  bool thr_empty_pending_ = false;
  bool timeout_pending_ = false;
  bool outputs_told_ = false;  // DTR and RTS as last told to the wire
  bool told_dtr_ = false;
  bool told_rts_ = false;
  bool line_ = false;
  std::function<void(bool)> line_changed_;
};

// Asked after every access that can change the interrupt line, and by an IIR read.
inline Uart16550::IirCode Uart16550::highest_pending() const {
  if ((ier_ & Ier::kLineStatus) && line_errors_) return IirCode::kLineStatus;
  if (ier_ & Ier::kReceivedData) {
    if (receive_.size() >= trigger()) return IirCode::kReceivedData;
    if (timeout_pending_) return IirCode::kTimeout;
  }
  if ((ier_ & Ier::kThrEmpty) && thr_empty_pending_) return IirCode::kThrEmpty;
  if ((ier_ & Ier::kModemStatus) && msr_deltas_) return IirCode::kModemStatus;
  return IirCode::kNone;
}

inline void Uart16550::update_line() {
  const bool up = (mcr_ & Mcr::kOut2) != 0 && highest_pending() != IirCode::kNone;
  if (up != line_) tell_line(up);
}

// The standard PC serial ports COM1-COM4: base address and IRQ.
struct ComPort {
  std::uint16_t base;
  int irq;
};
inline constexpr std::array<ComPort, 4> kStandardComPorts{
    {{0x3F8, 4}, {0x2F8, 3}, {0x3E8, 4}, {0x2E8, 3}}};

// Puts `uart` on the PC's port bus at `base` to `base` + 7, runs its step at the machine's time
// steps and connects its interrupt line to IRQ `irq` of the interrupt controller. The request is
// raised when the line rises and withdrawn when it drops before the processor took it; the PC
// delivers it on vector `irq` + 8 at its next service. One UART to an IRQ, as on the ISA bus,
// where two ports driving one line do not work. The UART's wire becomes the machine's line at
// `base`, and a wire whose hang-up wakes the machine by itself spares the clock's carrier samples.
// The UART must live as long as the PC.
void attach_uart(Pc& pc, Uart16550& uart, std::uint16_t base, int irq);

}  // namespace qpool::pc
