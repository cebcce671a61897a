#include "door/io/comm.hpp"

#include "text/until_nul.hpp"

namespace qpool::door {

Comm::Comm(pc::Pc& pc, DoorState& state, LocalScreen& screen)
    : pc_(pc),
      state_(state),
      screen_(screen),
      // Every byte read through FOSSIL restarts the caller's idle count.
      context_{pc, state, {}, [this] { tick_.door_reset_idle(); }},
      none_(context_),
      fossil_(context_),
      uart_(context_),
      tick_(pc, state, *this) {}

Comm::~Comm() {
  if (state_.vectors_hooked) remove_hooks();
  state_.vectors_hooked = 0;
}

void Comm::comm_send_text(std::string_view text) {
  if (sending()) line_->send_text(text::until_nul(text));
  state_.ctrl_k_seen = 0;
}

void Comm::comm_put_char(std::uint8_t byte) {
  if (sending()) line_->put_char(byte);
}

std::uint16_t Comm::comm_tx_free() const {
  if (!(state_.port_open & 1)) return 0;
  return static_cast<std::uint16_t>(UartDriver::kTxCapacity - line_->tx_count());
}

std::uint16_t Comm::comm_carrier_present() {
  return (line_->modem_status() & ModemStatus::kDcd) ? 1 : 0;
}

// Queued output is abandoned and the carrier is not required while the modem is commanded (it
// has none then); each byte goes straight to the line and is drained before the next.
void Comm::comm_modem_command(std::string_view text) {
  line_->abandon_output();
  state_.carrier_required = 0;
  state_.drain_cycle_ticks = 5;
  for (char c : text::until_nul(text)) {
    line_->send_direct(static_cast<std::uint8_t>(c));
    line_->drain();
  }
}

void Comm::comm_discard_output() {
  pc_.disable_interrupts();
  line_->discard_output();
  state_.tx_xoff = 0;
  pc_.enable_interrupts();
}

void Comm::install_break_hook() {
  previous_break_ = pc_.dos_get_vector(pc::Pc::kBreakVector);
  pc_.dos_set_vector(pc::Pc::kBreakVector, [this](pc::Regs&) { state_.call_ended = 1; });
}

void Comm::remove_hooks() {
  tick_.remove();
  screen_.remove_hooks();
  pc_.dos_set_vector(pc::Pc::kBreakVector, previous_break_);
}

// A local call has no line; a FOSSIL driver was found by the port option and its carrier is
// left to the clock tick; our own UART is selected, tested for carrier and set up here.
void Comm::comm_open(std::uint16_t com_port) {
  if (state_.local_mode & 1) {
    line_ = &none_;
  } else if (state_.fossil_mode == 1) {
    line_ = &fossil_;
  } else {
    line_ = uart_.open(com_port) ? static_cast<SerialLine*>(&uart_) : &none_;
  }
  state_.rx_flow_stopped = 0;
  state_.tx_xoff = 0;
  state_.tx_overflow = 0;
  state_.ctrl_k_seen = 0;
  state_.carrier_required = 1;
  tick_.install();
  screen_.install_hooks();
  install_break_hook();
  state_.vectors_hooked = 1;
}

void Comm::comm_close() {
  state_.tick_busy = 0;  // a tick the DOS shell left suspended runs again for the drain
  if (!(state_.local_mode & 1) && (state_.port_open & 1)) line_->close();
  state_.port_open = 0;
  if (state_.vectors_hooked) {
    pc_.disable_interrupts();
    remove_hooks();
  }
  state_.vectors_hooked = 0;
  pc_.enable_interrupts();
  tick_.speaker_off();
  line_ = &none_;
}

}  // namespace qpool::door
