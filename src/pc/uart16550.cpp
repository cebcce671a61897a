#include "pc/uart16550.hpp"

#include <cassert>
#include <cstring>
#include <span>

#include "pc/pc.hpp"

namespace qpool::pc {

namespace {
// Receive trigger levels selected by FCR bits 6-7.
constexpr std::array<std::size_t, 4> kTriggerLevels{1, 4, 8, 14};
}  // namespace

void Uart16550::Fifo::push(std::uint8_t byte) {
  assert(count_ < kFifoSize);
  bytes_[(head_ + count_) % kFifoSize] = byte;
  ++count_;
}

std::uint8_t Uart16550::Fifo::pop() {
  assert(count_ > 0);
  const std::uint8_t byte = bytes_[head_];
  head_ = (head_ + 1) % kFifoSize;
  --count_;
  return byte;
}

Uart16550::Uart16550(Wire& wire, Settings settings)
    : wire_(wire),
      chip_(settings.chip),
      lcr_(settings.lcr),
      mcr_(static_cast<std::uint8_t>(settings.mcr & Mcr::kWritable)),
      divisor_(settings.divisor),
      lines_(wire.modem_lines()) {}

// The registers are tested in the order a driver reaches them most (its transmitter writes IER
// and MCR and reads MSR for every byte). The interrupt line is worked out again after an access
// that can change it; an MSR read with no change to report, an MCR write that leaves OUT2 as it
// was and a THR write to a transmitter that was not asking for bytes cannot.
[[gnu::always_inline]] inline std::uint8_t Uart16550::read_register(std::uint16_t offset) {
  const std::uint16_t reg = offset % kPortCount;
  std::uint8_t value;
  if (reg == kModemStatus) {
    const bool reported = msr_deltas_ != 0;
    value = read_msr();  // a change it samples now it also reports and clears
    if (!reported) return value;
  } else if (reg == kLineStatus) {
    value = read_lsr();
  } else if (reg == kInterruptId) {
    value = read_iir();
  } else if (reg == kData) {
    value = divisor_latched() ? static_cast<std::uint8_t>(divisor_) : read_rbr();
  } else if (reg == kInterruptEnable) {
    value = divisor_latched() ? static_cast<std::uint8_t>(divisor_ >> 8) : read_ier();
  } else if (reg == kModemControl) {
    value = read_mcr();
  } else if (reg == kLineControl) {
    value = read_lcr();
  } else {
    value = read_scratch();
  }
  update_line();
  return value;
}

[[gnu::always_inline]] inline void Uart16550::write_register(std::uint16_t offset,
                                                             std::uint8_t value) {
  const std::uint16_t reg = offset % kPortCount;
  if (reg == kInterruptEnable) {
    divisor_latched() ? write_divisor(true, value) : write_ier(value);
  } else if (reg == kModemControl) {
    const std::uint8_t out2 = mcr_ & Mcr::kOut2;
    write_mcr(value);
    if ((mcr_ & Mcr::kOut2) == out2) return;
  } else if (reg == kData) {
    const bool asking = thr_empty_pending_;
    divisor_latched() ? write_divisor(false, value) : write_thr(value);
    if (!asking) return;
  } else if (reg == kFifoControl) {
    write_fcr(value);
  } else if (reg == kLineControl) {
    write_lcr(value);
  } else if (reg == kScratch) {
    write_scratch(value);
  }  // LSR and MSR are read-only
  update_line();
}

std::uint8_t Uart16550::read(std::uint16_t offset) { return read_register(offset); }

void Uart16550::write(std::uint16_t offset, std::uint8_t value) { write_register(offset, value); }

// The bus's way in, with the register's work compiled into it: the common accesses call nothing
// (what is rare, telling the wire or the controller of a change, is a call apart).
std::uint8_t Uart16550::read_port(std::uint16_t port) {
  return read_register(static_cast<std::uint16_t>(port - base_));
}

void Uart16550::write_port(std::uint16_t port, std::uint8_t value) {
  write_register(static_cast<std::uint16_t>(port - base_), value);
}

void Uart16550::step() {
  sample_modem_lines();
  transmit();
  // The character timeout. Bytes arrive only at steps, so bytes still held from an earlier step
  // have sat through a quiet line since; and a step takes from the wire all it holds, up to the
  // FIFO's room, so bytes left below the trigger level after it are all there is for now.
  const bool held = !receive_.empty();
  pull_received();
  if (fifos_enabled_ && !receive_.empty() && (held || receive_.size() < trigger_)) {
    timeout_pending_ = true;
  }
  update_line();
  wire_.step();
}

void Uart16550::receive_byte(std::uint8_t byte) {
  if (receive_.size() < capacity()) {
    receive_.push(byte);
  } else {
    line_errors_ |= Lsr::kOverrun;
    // A 16450's holding register takes the new byte; a full FIFO keeps what it holds.
    if (!fifos_enabled_) {
      receive_.clear();
      receive_.push(byte);
    }
  }
  update_line();
}

void Uart16550::set_interrupt_line(std::function<void(bool)> line) {
  line_changed_ = std::move(line);
  if (line_ && line_changed_) line_changed_(true);
}

std::uint8_t Uart16550::read_rbr() {
  if (!receive_.empty()) rbr_ = receive_.pop();
  // On the chip a read restarts the four-character timer. The program here is taken to be slower
  // than four characters, so the timeout stands until the FIFO is empty: a service routine that
  // reads while IIR shows it takes every byte in one interrupt.
  if (receive_.empty()) timeout_pending_ = false;
  return rbr_;
}

std::uint8_t Uart16550::read_iir() {
  const IirCode code = highest_pending();
  // Reading IIR is the acknowledgement of a THR-empty interrupt, only when it is the one shown.
  if (code == IirCode::kThrEmpty) thr_empty_pending_ = false;
  const std::uint8_t fifo_bits = fifos_enabled_ ? Iir::kFifosEnabled : 0;
  return static_cast<std::uint8_t>(fifo_bits | static_cast<std::uint8_t>(code));
}

std::uint8_t Uart16550::read_lsr() {
  std::uint8_t value = line_errors_;
  if (!receive_.empty()) value |= Lsr::kDataReady;
  // The shift register is not modelled apart: a step empties the FIFO onto the wire whole.
  if (transmit_.empty()) value |= Lsr::kThrEmpty | Lsr::kTransmitterEmpty;
  line_errors_ = 0;
  return value;
}

std::uint8_t Uart16550::read_msr() {
  sample_modem_lines();
  std::uint8_t value = msr_deltas_;
  if (lines_.cts) value |= Msr::kCts;
  if (lines_.dsr) value |= Msr::kDsr;
  if (lines_.ri) value |= Msr::kRi;
  if (lines_.dcd) value |= Msr::kDcd;
  msr_deltas_ = 0;
  return value;
}

void Uart16550::write_thr(std::uint8_t value) {
  if (transmit_.size() == capacity()) {
    if (fifos_enabled_) return;  // a full FIFO ignores the write
    transmit_.clear();           // a 16450's holding register is overwritten
  }
  transmit_.push(value);
  thr_empty_pending_ = false;
}

void Uart16550::write_ier(std::uint8_t value) {
  const bool thr_interrupt_enabled = (value & Ier::kThrEmpty) != 0 && (ier_ & Ier::kThrEmpty) == 0;
  ier_ = static_cast<std::uint8_t>(value & Ier::kWritable);
  // Enabling the THR-empty interrupt while the THR is empty raises it at once: drivers turn the
  // bit off and on again to start a transmitter that has gone idle.
  if (thr_interrupt_enabled && transmit_.empty()) thr_empty_pending_ = true;
}

void Uart16550::write_fcr(std::uint8_t value) {
  if (chip_ == Chip::k16450) return;
  const bool enable = (value & Fcr::kEnable) != 0;
  if (enable != fifos_enabled_) {  // switching the FIFOs on or off empties them
    receive_.clear();
    timeout_pending_ = false;
    clear_transmit();
    fifos_enabled_ = enable;
  }
  if (!enable) return;  // the other bits are written only together with bit 0
  if (value & Fcr::kClearReceive) {
    receive_.clear();
    timeout_pending_ = false;
  }
  if (value & Fcr::kClearTransmit) clear_transmit();
  trigger_ = kTriggerLevels[value >> Fcr::kTriggerShift];
}

void Uart16550::write_mcr(std::uint8_t value) {
  mcr_ = static_cast<std::uint8_t>(value & Mcr::kWritable);
  const bool dtr = (mcr_ & Mcr::kDtr) != 0;
  const bool rts = (mcr_ & Mcr::kRts) != 0;
  if (!outputs_told_ || dtr != told_dtr_ || rts != told_rts_) tell_modem_outputs();
}

void Uart16550::write_divisor(bool high, std::uint8_t value) {
  divisor_ = high ? static_cast<std::uint16_t>((divisor_ & 0x00FF) | (value << 8))
                  : static_cast<std::uint16_t>((divisor_ & 0xFF00) | value);
}

void Uart16550::clear_transmit() {
  if (transmit_.empty()) return;
  transmit_.clear();
  thr_empty_pending_ = true;
}

void Uart16550::transmit() {
  if (transmit_.empty()) return;
  std::array<std::uint8_t, kFifoSize> bytes;
  const std::size_t count = transmit_.size();
  for (std::size_t i = 0; i < count; ++i) bytes[i] = transmit_.pop();
  const std::size_t sent = wire_.send(std::span(bytes.data(), count));
  for (std::size_t i = sent; i < count; ++i) transmit_.push(bytes[i]);  // offered again next step
  if (sent == count) thr_empty_pending_ = true;
}

void Uart16550::pull_received() {
  const std::size_t room = capacity() - receive_.size();
  if (room == 0) return;
  std::array<std::uint8_t, kFifoSize> bytes;
  const std::size_t count = wire_.receive(std::span(bytes.data(), room));
  for (std::size_t i = 0; i < count && i < room; ++i) receive_.push(bytes[i]);
}

// The driver reads MSR for every byte it sends: the lines are compared as one word, and only a
// change is worked through.
void Uart16550::sample_modem_lines() {
  const ModemLines now = wire_.modem_lines();
  static_assert(sizeof(ModemLines) == sizeof(std::uint32_t));
  std::uint32_t was_bits;
  std::uint32_t now_bits;
  std::memcpy(&was_bits, &lines_, sizeof was_bits);
  std::memcpy(&now_bits, &now, sizeof now_bits);
  if (now_bits != was_bits) note_line_changes(now);
}

[[gnu::noinline]] void Uart16550::note_line_changes(const ModemLines& now) {
  if (now.cts != lines_.cts) msr_deltas_ |= Msr::kDeltaCts;
  if (now.dsr != lines_.dsr) msr_deltas_ |= Msr::kDeltaDsr;
  if (lines_.ri && !now.ri) msr_deltas_ |= Msr::kTrailingEdgeRi;  // the ring has ended
  if (now.dcd != lines_.dcd) msr_deltas_ |= Msr::kDeltaDcd;
  lines_ = now;
}

// DTR and RTS reach the wire only when they change (a tty pays a system call for each), and
// once at the first MCR write, so that the wire's lines and the register agree from then on.
[[gnu::noinline]] void Uart16550::tell_modem_outputs() {
  const bool dtr = (mcr_ & Mcr::kDtr) != 0;
  const bool rts = (mcr_ & Mcr::kRts) != 0;
  if (!outputs_told_ || dtr != told_dtr_) wire_.set_dtr(dtr);
  if (!outputs_told_ || rts != told_rts_) wire_.set_rts(rts);
  told_dtr_ = dtr;
  told_rts_ = rts;
  outputs_told_ = true;
}

[[gnu::noinline]] void Uart16550::tell_line(bool up) {
  line_ = up;
  if (line_changed_) line_changed_(up);
}

void attach_uart(Pc& pc, Uart16550& uart, std::uint16_t base, int irq) {
  const auto last = static_cast<std::uint16_t>(base + Uart16550::kPortCount - 1);
  uart.set_base(base);
  pc.map_ports(base, last, uart);
  pc.add_device_step([&uart] { uart.step(); });
  pc.connect_line(Pc::LineKind::kUart, base, &uart.wire());
  // A wire whose hang-up arrives as input (a pty or a socket, no modem's DCD) wakes the machine
  // by itself, so the carrier need not be sampled on the clock while the line is up; once it is
  // gone the machine samples again (see Pc::carrier_loss_wakes).
  pc.set_carrier_loss_wakes(uart.wire().hang_up_wakes() && !uart.wire().hung_up());
  Pic8259& pic = pc.pic();
  uart.set_interrupt_line([&pic, irq](bool up) { up ? pic.raise(irq) : pic.lower(irq); });
}

}  // namespace qpool::pc
