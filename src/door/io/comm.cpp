#include "door/io/comm.hpp"

#include "pc/bios_keys.hpp"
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

void Comm::comm_drop_queued_output() { line_->drop_queued_output(); }

void Comm::install_break_hook() {
  previous_break_ = pc_.dos_get_vector(pc::Pc::kBreakVector);
  pc_.dos_set_vector(pc::Pc::kBreakVector, [this](pc::Regs&) { on_ctrl_break(); });
}

// Ctrl-Break ends the call and leaves its reason as it was. But a sysop's F8 that no key poll has
// read yet (the door was in a pause, or a save) is the reason the sysop gave first: it is taken
// now, and the call ends as that F8 ends it, with the sysop's closing message. So does a BBS's
// SIGTERM, whose F8 is followed by a Ctrl-Break when the door reads no key in time.
void Comm::on_ctrl_break() {
  if (sysop_key_ && sysop_exit_unread()) sysop_key_(pc_.bios_read_key());
  state_.call_ended = 1;
}

// True when the next key in the BIOS buffer is F8.
bool Comm::sysop_exit_unread() {
  pc::Regs regs;
  regs.ax = pc::request(pc::bios_keyboard::kKeyWaiting);
  pc_.int86(pc::Pc::kKeyboardVector, regs);
  return !regs.zero && regs.ax == pc::bios_keys::kF8;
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
