#include "door/io/uart_driver.hpp"

#include <algorithm>

#include "pc/pic8259.hpp"
#include "pc/uart16550.hpp"

namespace qpool::door {

namespace {

// Interrupt enables: received data, THR empty, line status, modem status.
constexpr std::uint8_t kIerTransmitting = 0x0B;  // received data, THR empty, modem status
constexpr std::uint8_t kIerStopped = 0x0D;       // received data, line status, modem status
constexpr std::uint8_t kIerThrEmpty = 0x02;

constexpr std::uint8_t kIirNonePending = 0x01;
constexpr std::uint8_t kIirCause = 0x06;
constexpr std::uint8_t kIirReceived = 0x04;  // also the FIFO's character timeout, 0Ch
constexpr std::uint8_t kIirThrEmpty = 0x02;
constexpr std::uint8_t kIirLineStatus = 0x06;
constexpr std::uint8_t kIirFifosWork = 0x80;

// FIFO on, receive FIFO cleared, receive trigger at 14 bytes.
constexpr std::uint8_t kFcrDetect = 0xC1;
constexpr std::uint8_t kFcrOn = 0x01;
constexpr std::uint8_t kFcrOff = 0x00;

constexpr std::uint8_t kLsrDataReady = 0x01;
constexpr std::uint8_t kLsrErrors = 0x1E;
constexpr std::uint8_t kLsrThrEmpty = 0x20;

constexpr std::uint8_t kMcrRunning = 0x0B;   // DTR, RTS and OUT2
constexpr std::uint8_t kMcrRtsOff = 0x09;    // DTR and OUT2, RTS off
constexpr std::uint8_t kMcrLowerDtr = 0xF4;  // DTR, RTS and OUT2 off

constexpr std::uint8_t kCtrlK = 0x0B;
constexpr std::uint8_t kXoff = 0x13;

constexpr std::uint16_t kBurstWithFifo = 15;
constexpr unsigned kDrainStepMs = 55;
constexpr int kDrainCycles = 5;
// A line free to send that takes nothing for this many drain steps in a row (about 0.8 s) is
// given up: far longer than a slow modem needs for a byte, or for the UART's FIFO.
constexpr std::uint16_t kStuckSteps = 15;
constexpr unsigned kXoffWaitMs = 200;
constexpr std::uint16_t kXoffTriesWhenEmpty = 200;
// A wait that finds nothing moving gives the time up until the line or the keyboard has news, a
// tick falls, or this long at most (the modem lines wake nothing, so CTS is looked at again then).
constexpr unsigned kPauseMs = 55;

}  // namespace

std::uint8_t UartDriver::in(std::uint16_t reg) {
  return context_.pc.inp(static_cast<std::uint16_t>(context_.state.uart_base + reg));
}

void UartDriver::out(std::uint16_t reg, std::uint8_t value) {
  context_.pc.outp(static_cast<std::uint16_t>(context_.state.uart_base + reg), value);
}

void UartDriver::pause() { context_.pc.wait_for_event(kPauseMs); }

// --- open, set-up and close --------------------------------------------------------------

bool UartDriver::open(std::uint16_t com_port) {
  DoorState& st = context_.state;
  if (st.port_from_option != 1) {
    if (com_port < 1 || com_port > pc::kStandardComPorts.size()) {
      st.port_open = 0;
      return false;
    }
    const pc::ComPort& port = pc::kStandardComPorts[com_port - 1];
    st.uart_base = port.base;
    st.uart_irq = static_cast<std::uint16_t>(port.irq);
    st.uart_vector = static_cast<std::uint8_t>(port.irq + 8);
    st.uart_irq_mask = static_cast<std::uint8_t>(1u << port.irq);
  }
  raise_dtr();
  if (modem_status() & ModemStatus::kDcd) {
    st.port_open = 1;
  } else {  // the caller is already gone
    st.call_ended = 1;
    st.remote_down = 1;
    st.port_open = 0;
    lower_dtr();
    return true;
  }
  install_interrupt();
  return true;
}

void UartDriver::install_interrupt() {
  pc::Pc& pc = context_.pc;
  const DoorState& st = context_.state;
  pc.disable_interrupts();
  saved_vector_ = pc.dos_get_vector(st.uart_vector);
  pc.dos_set_vector(st.uart_vector, [this](pc::Regs&) { service_interrupt(); });
  interrupt_installed_ = true;
  pc.enable_interrupts();
  saved_lcr_ = in(kLineControl);
  saved_mcr_ = in(kModemControl);
  saved_pic_mask_ = pc.inp(pc::Pic8259::kMaskPort);
  setup();
  pc.disable_interrupts();
  pc.outp(pc::Pic8259::kMaskPort, static_cast<std::uint8_t>(saved_pic_mask_ & ~st.uart_irq_mask));
  pc.outp(pc::Pic8259::kCommandPort, pc::Pic8259::kEndOfInterrupt);
  pc.enable_interrupts();
}

// The IRQ's mask bit goes back to what it was before the call; the other bits stay as they are
// now. Left with interrupts disabled: comm_close enables them once the hooks are gone.
void UartDriver::remove_interrupt() {
  pc::Pc& pc = context_.pc;
  const DoorState& st = context_.state;
  pc.disable_interrupts();
  const auto now = pc.inp(pc::Pic8259::kMaskPort);
  pc.outp(pc::Pic8259::kMaskPort, static_cast<std::uint8_t>((now & ~st.uart_irq_mask) |
                                                            (saved_pic_mask_ & st.uart_irq_mask)));
  pc.dos_set_vector(st.uart_vector, saved_vector_);
  interrupt_installed_ = false;
}

UartDriver::~UartDriver() {
  if (interrupt_installed_) {
    remove_interrupt();
    context_.pc.enable_interrupts();
  }
}

void UartDriver::setup() {
  DoorState& st = context_.state;
  out(kInterruptEnable, 0x00);
  in(kData);  // pending data and status are discarded
  in(kModemStatus);
  in(kLineStatus);
  out(kInterruptId, kFcrDetect);
  st.tx_burst = (in(kInterruptId)&kIirFifosWork) ? kBurstWithFifo : 1;
  st.ier_shadow = kIerStopped;
  out(kInterruptEnable, kIerStopped);
  out(kModemControl, kMcrRunning);
}

void UartDriver::close() {
  DoorState& st = context_.state;
  st.drain_cycle_ticks = tx_.count != 0 ? tx_.count : 1;
  st.carrier_required = 1;
  drain();
  context_.pc.disable_interrupts();
  out(kInterruptEnable, 0x00);
  in(kData);
  out(kLineControl, saved_lcr_);
  // After a lost line RTS stays down, so the modem holds anything more it gets.
  out(kModemControl, (st.remote_down & 1) ? saved_mcr_ & kMcrRtsOff : saved_mcr_);
  if (st.tx_burst != 1) {
    out(kInterruptId, kFcrOn);
    out(kInterruptId, kFcrOff);
  }
  remove_interrupt();
}

// --- modem control -----------------------------------------------------------------------

// Raising DTR always sets the UART up again.
void UartDriver::raise_dtr() {
  setup();
  context_.state.dtr_on = 1;
}

void UartDriver::lower_dtr() {
  out(kModemControl, in(kModemControl)&kMcrLowerDtr);
  context_.state.dtr_on = 0;
}

// Straight to THR, past the ring; the line status is not looked at first.
void UartDriver::send_direct(std::uint8_t byte) {
  context_.pc.disable_interrupts();
  out(kData, byte);
  context_.pc.enable_interrupts();
}

void UartDriver::wait_thr_empty() {
  for (;;) {
    if (context_.state.keyboard_timed_out & 1) return;
    if (in(kLineStatus)&kLsrThrEmpty) return;
    pause();
  }
}

bool UartDriver::line_gone() const {
  return context_.pc.line_hung_up(pc::Pc::LineKind::kUart, context_.state.uart_base);
}

bool UartDriver::modem_on_line() const {
  return context_.pc.modem_on_line(pc::Pc::LineKind::kUart, context_.state.uart_base);
}

// Asserts DTR and OUT2, and RTS unless the receive ring is stopped (the far end would otherwise
// send on into a full ring), and reads the modem lines. The transmitter calls it for every byte.
std::uint16_t UartDriver::line_status() {
  out(kModemControl, context_.state.rx_flow_stopped == 1 ? kMcrRtsOff : kMcrRunning);
  context_.state.dtr_on = 1;
  return context_.classify(in(kModemStatus));
}

// --- the transmitter ---------------------------------------------------------------------

// Writing IER with THR-empty set makes the UART interrupt at once when its THR is empty.
void UartDriver::rearm_transmitter() {
  context_.state.ier_shadow = kIerTransmitting;
  out(kInterruptEnable, 0x00);
  out(kInterruptEnable, kIerTransmitting);
}

void UartDriver::stop_transmitter() {
  context_.state.ier_shadow = kIerStopped;
  out(kInterruptEnable, kIerStopped);
}

void UartDriver::kick_transmitter() {
  if (!(in(kInterruptEnable)&kIerThrEmpty)) rearm_transmitter();
}

// Up to a burst of bytes for one THR-empty interrupt; stops early on an empty ring or a line
// that cannot take bytes (CTS low or no carrier), and then CTS rising restarts it.
void UartDriver::transmit_handler() {
  DoorState& st = context_.state;
  if (st.tx_xoff || tx_.count == 0) {
    stop_transmitter();
    st.tx_active = 0;
    return;
  }
  std::uint16_t written = 0;
  while (written < st.tx_burst && tx_.count != 0) {
    if (line_status() & 1) break;
    const std::uint8_t byte = tx_.bytes[tx_.tail];
    out(kData, byte);
    sent_ = text::after_byte(sent_, byte);
    tx_.tail = (tx_.tail + 1) & tx_.kMask;
    --tx_.count;
    ++written;
  }
  st.tx_active = 1;
  if (written == st.tx_burst) return;  // the next THR-empty interrupt goes on
  stop_transmitter();
  st.tx_active = 0;
}

bool UartDriver::enqueue(std::uint8_t byte) {
  DoorState& st = context_.state;
  if (tx_.count >= kTxCapacity) {
    ++st.tx_overflow;
    if (st.tx_xoff != 1 && st.tx_blocked != 1) rearm_transmitter();
    return false;
  }
  tx_.bytes[tx_.head] = byte;
  tx_.head = (tx_.head + 1) & tx_.kMask;
  context_.pc.disable_interrupts();
  ++tx_.count;
  context_.pc.enable_interrupts();
  if (st.dtr_on != 0 || !(in(kInterruptEnable)&kIerThrEmpty)) rearm_transmitter();
  return true;
}

void UartDriver::put_char(std::uint8_t byte) {
  if (tx_.count >= kTxCapacity) return;  // dropped: the ring is full
  enqueue(byte);
}

void UartDriver::send_text(std::string_view text) {
  bool going = tx_.count < kTxCapacity || wait_for_room();
  for (std::size_t i = 0; going && i < text.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(text[i]);
    for (bool again = false; going && !enqueue(byte); again = true) {
      // Refused again straight after a wait: the line has not moved, so the time is given up
      // before the next wait rather than spun away.
      if (again) pause();
      going = wait_for_room();
    }
  }
  // The rest of an ended send is discarded.
}

// The wait of a send that finds the ring full: true when the byte may be offered again, false
// when the send ends (the call ended, the keyboard timed out, or the line is gone). A ring that
// has room again also ends it: on a fast line the XOFF wait's pauses can see the whole ring sent,
// and then the transmitter, having nothing left, never runs to say so.
bool UartDriver::wait_for_room() {
  DoorState& st = context_.state;
  if (!wait_while_paused()) return false;
  st.tx_overflow = 0;
  st.tx_blocked = 0;
  for (;;) {
    if (send_ended()) return false;
    if (line_status() == 3) {
      fail_send();
      return false;
    }
    kick_transmitter();
    if (st.tx_active != 0 || st.ctrl_k_seen != 0 || tx_.count < kTxCapacity) return true;
    pause();
  }
}

// Output paused by the caller's XOFF: polls in 200 ms steps, as many as there are bytes queued.
bool UartDriver::wait_while_paused() {
  const DoorState& st = context_.state;
  std::uint16_t tries = tx_.count != 0 ? tx_.count : kXoffTriesWhenEmpty;
  for (;;) {
    if (st.call_ended & 1) return false;
    if (st.tx_xoff == 0) return true;
    context_.pc.delay_ms(kXoffWaitMs);
    context_.poll_keys();
    kick_transmitter();
    if (--tries > 0) continue;
    if (line_status() == 3) {
      fail_send();
      return false;
    }
    return true;
  }
}

// A line that takes nothing (a caller who has stopped reading) must not hold an ended call: the
// wait looks at the end of the call as well as at the keyboard's timeout.
bool UartDriver::send_ended() const {
  const DoorState& st = context_.state;
  return st.keyboard_timed_out == 1 || (st.call_ended & 1) != 0;
}

void UartDriver::fail_send() {
  DoorState& st = context_.state;
  st.tx_blocked = 1;
  st.call_ended = 1;
  st.remote_down = 1;
}

void UartDriver::discard_output() {
  tx_.head = 0;
  tx_.tail = 0;
  tx_.count = 0;
}

// The bytes kept are the ones that close the sequence the sent bytes ended in; the ring's own
// bytes beyond them go. Whatever the UART and the line already hold goes on to the caller.
void UartDriver::drop_queued_output() {
  context_.pc.disable_interrupts();
  std::uint16_t keep = 0;
  for (text::EscapeState at = sent_; at != text::EscapeState::OUTSIDE && keep < tx_.count; ++keep) {
    at = text::after_byte(at, tx_.bytes[(tx_.tail + keep) & tx_.kMask]);
  }
  tx_.count = keep;
  tx_.head = (tx_.tail + keep) & tx_.kMask;
  context_.pc.enable_interrupts();
}

std::uint16_t UartDriver::finish_drain(std::uint16_t result) {
  context_.state.tx_blocked = result;
  return result;
}

// Waits for the transmit ring to empty: 0 when it did (or waiting is pointless), 1 after five
// cycles of `drain_cycle_ticks` 55 ms steps in a row in which the line took nothing from the ring,
// or sooner when the line takes nothing though nothing holds it: CTS is high and the caller sent
// no XOFF (a caller who has stopped reading). Every step sleeps: a transmitter that looks busy but
// moves nothing is never waited on in a busy loop.
std::uint16_t UartDriver::drain() {
  const DoorState& st = context_.state;
  int idle_cycles = 0;
  DrainWatch watch{tx_.count, 0};
  for (;;) {
    if (st.carrier_required != 0 && (st.remote_down & 0xFF) != 0) return finish_drain(0);
    context_.poll_keys();
    if (st.call_ended == 1) return finish_drain(0);
    // A running transmitter with an empty ring only has the UART's own bytes left to send.
    if (st.tx_active == 1 && tx_.count == 0 && transmitter_empty()) return finish_drain(0);
    const std::uint16_t before = tx_.count;
    switch (drain_cycle(watch)) {
      case Cycle::kEmptied:
      case Cycle::kCallEnded:
        return finish_drain(0);
      case Cycle::kStuck:
        return finish_drain(1);
      case Cycle::kRan:
        break;
    }
    idle_cycles = tx_.count < before ? 0 : idle_cycles + 1;
    if (idle_cycles == kDrainCycles) return finish_drain(1);
  }
}

// One cycle of the drain, cut short once the ring and the UART have sent everything. The UART's
// last bytes have the whole cycle to leave: on a slow line a FIFO's worth takes a while.
UartDriver::Cycle UartDriver::drain_cycle(DrainWatch& watch) {
  const DoorState& st = context_.state;
  context_.poll_keys();
  for (std::uint16_t step = 0; step < std::max<std::uint16_t>(st.drain_cycle_ticks, 1); ++step) {
    context_.pc.delay_ms(kDrainStepMs);
    context_.poll_keys();
    if (st.call_ended == 1) return Cycle::kCallEnded;
    if (tx_.count == 0 && transmitter_empty()) return Cycle::kEmptied;
    if (stuck(watch)) return Cycle::kStuck;
  }
  return Cycle::kRan;
}

// True once the line has taken nothing for kStuckSteps steps in a row while free to send.
bool UartDriver::stuck(DrainWatch& watch) {
  const bool held = context_.state.tx_xoff == 1 || !(in(kModemStatus)&ModemStatus::kCts);
  if (tx_.count < watch.count || held) {
    watch = {tx_.count, 0};
    return false;
  }
  return ++watch.still_steps >= kStuckSteps;
}

bool UartDriver::transmitter_empty() { return (in(kLineStatus)&kLsrThrEmpty) != 0; }

// --- the receiver ------------------------------------------------------------------------

std::uint16_t UartDriver::rx_count() { return rx_.count; }

std::uint16_t UartDriver::get_byte() {
  DoorState& st = context_.state;
  pc::Pc& pc = context_.pc;
  pc.disable_interrupts();
  const std::uint16_t waiting = rx_.count;
  pc.enable_interrupts();
  if (waiting == 0) return 0;
  const std::uint8_t byte = rx_.bytes[rx_.tail];
  rx_.tail = (rx_.tail + 1) & rx_.kMask;
  pc.disable_interrupts();
  --rx_.count;
  if (st.rx_flow_stopped == 1 && rx_.count <= kRxResume) {
    st.rx_flow_stopped = 0;
    raise_rts();
  }
  pc.enable_interrupts();
  return byte;
}

// One byte from the UART. Ctrl-K, XOFF and the byte that resumes output are taken here and never
// queued; every byte restarts the caller's idle count.
void UartDriver::receive_handler() {
  DoorState& st = context_.state;
  if (!(lsr_ & kLsrDataReady)) return;
  const std::uint8_t byte = in(kData);
  // The byte the remembered status announced is taken: the loop may come back here before it
  // reads the status again, and an empty receive buffer reads back its last byte.
  lsr_ &= static_cast<std::uint8_t>(~kLsrDataReady);
  st.idle_seconds = 0;
  st.idle_minutes = 0;
  if (byte == kCtrlK) {
    st.ctrl_k_seen = 1;
    keep_rts();
    return;
  }
  st.ctrl_k_seen = 0;
  if (byte == kXoff) {
    st.tx_xoff = 1;
  } else if (st.tx_xoff == 1) {  // any byte resumes output (normally XON)
    st.tx_resume_pending = 1;
    st.tx_xoff = 0;
  } else if (st.tx_resume_pending == 1) {
    st.tx_resume_pending = 0;
    st.tx_xoff = 0;
  } else {
    store_received(byte);
    return;
  }
  keep_rts();
}

// RTS goes up again after a byte that is not queued, unless the ring is stopped: then the far end
// keeps holding the caller's bytes until the program has read the ring down.
void UartDriver::keep_rts() {
  if (context_.state.rx_flow_stopped != 1) raise_rts();
}

// Into the receive ring. RTS drops once 96 bytes wait; the bytes still on their way then go in the
// room above that. Only a byte that finds the whole ring full is lost.
void UartDriver::store_received(std::uint8_t byte) {
  DoorState& st = context_.state;
  if (st.rx_flow_stopped == 1) {
    if (rx_.count >= kRxRingSize) {
      lower_rts();
      return;
    }
    if (rx_.count < kRxStop) st.rx_flow_stopped = 0;
  }
  rx_.bytes[rx_.head] = byte;
  rx_.head = (rx_.head + 1) & rx_.kMask;
  ++rx_.count;
  if (rx_.count >= kRxStop) {
    st.rx_flow_stopped = 1;
    lower_rts();
  } else {
    raise_rts();
  }
}

// --- the interrupt service ---------------------------------------------------------------

// Services every pending condition before it returns; then acknowledges the controller and
// writes IER off and on again, so a condition that arose meanwhile raises a fresh interrupt.
void UartDriver::service_interrupt() {
  const std::uint8_t iir = in(kInterruptId);
  Step step = Step::kDone;
  if (!(iir & kIirNonePending)) {
    lsr_ = in(kLineStatus);
    step = dispatch(iir);
  }
  while (step != Step::kDone) {
    switch (step) {
      case Step::kReceive:
        step = step_receive();
        break;
      case Step::kTransmit:
        step = step_transmit();
        break;
      case Step::kStop:
        step = step_stop();
        break;
      case Step::kNext:
        step = step_next();
        break;
      case Step::kDone:
        break;
    }
  }
  context_.pc.disable_interrupts();
  context_.pc.outp(pc::Pic8259::kCommandPort, pc::Pic8259::kEndOfInterrupt);
  out(kInterruptEnable, 0x00);
  out(kInterruptEnable, context_.state.ier_shadow);
}

UartDriver::Step UartDriver::dispatch(std::uint8_t iir) {
  DoorState& st = context_.state;
  switch (iir & kIirCause) {
    case kIirReceived:
      return Step::kReceive;
    case kIirThrEmpty:
      return Step::kTransmit;
    case kIirLineStatus:
      if (in(kLineStatus)&kLsrErrors) in(kModemStatus);  // errors are otherwise ignored
      return Step::kNext;
    default:  // modem status
      if (!(in(kModemStatus)&ModemStatus::kCts)) return Step::kStop;
      rearm_transmitter();
      if (st.tx_xoff == 1) {
        st.tx_xoff = 0;
        st.tx_resume_pending = 1;
      }
      return Step::kTransmit;
  }
}

UartDriver::Step UartDriver::step_receive() {
  DoorState& st = context_.state;
  receive_handler();
  if (st.tx_resume_pending != 1) return Step::kNext;
  st.tx_resume_pending = 0;
  rearm_transmitter();
  return Step::kTransmit;
}

UartDriver::Step UartDriver::step_transmit() {
  const DoorState& st = context_.state;
  if (!(lsr_ & kLsrThrEmpty) || st.ier_shadow != kIerTransmitting) return Step::kReceive;
  if (!(in(kModemStatus)&ModemStatus::kCts)) return Step::kStop;
  transmit_handler();
  return st.tx_xoff == 1 ? Step::kStop : Step::kReceive;
}

UartDriver::Step UartDriver::step_stop() {
  stop_transmitter();
  return Step::kReceive;
}

UartDriver::Step UartDriver::step_next() {
  lsr_ = in(kLineStatus);
  const std::uint8_t iir = in(kInterruptId);
  if (iir & kIirNonePending) return Step::kDone;
  return dispatch(iir);
}

}  // namespace qpool::door
