#include "door/io/comm.hpp"

#include "text/until_nul.hpp"

namespace qpool::door {

namespace {
// Registers of our UART, from its base address.
constexpr std::uint16_t kTransmitHolding = 0;
constexpr std::uint16_t kLineStatus = 5;
constexpr std::uint16_t kModemStatus = 6;
constexpr std::uint8_t kThrEmpty = 0x20;  // line status bit 5
}  // namespace

Comm::~Comm() {
  if (state_.vectors_hooked) {
    tick_.remove();
    screen_.remove_hooks();
    pc_.dos_set_vector(pc::Pc::kBreakVector, previous_break_);
    state_.vectors_hooked = 0;
  }
}

pc::Regs Comm::fossil(std::uint8_t function, std::uint8_t al) {
  pc::Regs regs;
  regs.ax = pc::Regs::pair(function, al);
  regs.dx = state_.fossil_port;
  pc_.int86(pc::Pc::kSerialVector, regs);
  return regs;
}

bool Comm::fossil_initialise(std::uint16_t request, std::uint16_t port) {
  pc::Regs regs;
  regs.ax = request;
  regs.dx = port;
  pc_.int86(pc::Pc::kSerialVector, regs);
  return regs.ax == pc::fossil::kSignature;
}

void Comm::comm_send_text(std::string_view text) {
  if (sending() && state_.fossil_mode == 1) {
    for (char c : text::until_nul(text)) {
      fossil(pc::fossil::kTransmit, static_cast<std::uint8_t>(c));
    }
  }
  ctrl_k_seen = 0;
}

void Comm::comm_put_char(std::uint8_t byte) {
  if (sending() && state_.fossil_mode == 1) fossil(pc::fossil::kTransmit, byte);
}

std::uint16_t Comm::comm_rx_count() {
  if (state_.fossil_mode != 1 || !(state_.port_open & 1)) return 0;
  const pc::Regs regs = fossil(pc::fossil::kPeek);
  return regs.ax == pc::fossil::kNothingWaiting ? 0 : static_cast<std::uint16_t>(regs.ax + 1);
}

std::uint16_t Comm::comm_get_byte() {
  if (state_.fossil_mode != 1 || !(state_.port_open & 1)) return 0;
  const pc::Regs regs = fossil(pc::fossil::kReceive);
  tick_.door_reset_idle();  // every byte from the caller restarts the idle count
  return regs.ax;
}

std::uint16_t Comm::comm_carrier_present() {
  if (state_.fossil_mode == 1)
    return (fossil(pc::fossil::kStatus).al() & pc::fossil::kCarrierDetect) ? 1 : 0;
  return 0;
}

void Comm::comm_raise_dtr() {
  if (state_.fossil_mode == 1) fossil(pc::fossil::kSetDtr, 1);
  dtr_on = 1;
}

void Comm::comm_lower_dtr() {
  if (state_.fossil_mode == 1) fossil(pc::fossil::kSetDtr, 0);
  dtr_on = 0;
}

void Comm::comm_modem_command(std::string_view text) {
  for (char c : text::until_nul(text)) {
    if (state_.fossil_mode == 1) fossil(pc::fossil::kTransmit, static_cast<std::uint8_t>(c));
  }
}

void Comm::comm_send_direct(std::uint8_t byte) {
  if (state_.fossil_mode == 1) {
    fossil(pc::fossil::kTransmit, byte);
    return;
  }
  pc_.disable_interrupts();
  pc_.outp(static_cast<std::uint16_t>(state_.uart_base + kTransmitHolding), byte);
  pc_.enable_interrupts();
}

void Comm::comm_wait_thr_empty() {
  if (state_.fossil_mode == 1) return;
  while (!(state_.keyboard_timed_out & 1) &&
         !(pc_.inp(static_cast<std::uint16_t>(state_.uart_base + kLineStatus)) & kThrEmpty)) {
  }
}

std::uint8_t Comm::comm_modem_status() {
  if (state_.fossil_mode == 1) return fossil(pc::fossil::kStatus).al();
  return pc_.inp(static_cast<std::uint16_t>(state_.uart_base + kModemStatus));
}

void Comm::install_break_hook() {
  previous_break_ = pc_.dos_get_vector(pc::Pc::kBreakVector);
  pc_.dos_set_vector(pc::Pc::kBreakVector, [this](pc::Regs&) { state_.call_ended = 1; });
}

void Comm::comm_open(std::uint16_t /*com_port*/) {
  // Not built yet: a port of our own (not local, not FOSSIL) selected, tested for carrier and set
  // up.
  ctrl_k_seen = 0;
  tick_.install();
  screen_.install_hooks();
  install_break_hook();
  state_.vectors_hooked = 1;
}

void Comm::comm_close() {
  state_.tick_busy = 0;  // a tick the DOS shell left suspended runs again for the drain
  if (!(state_.local_mode & 1) && (state_.port_open & 1) && state_.fossil_mode == 1) {
    fossil(pc::fossil::kDrainOutput);
    fossil(pc::fossil::release_for(static_cast<std::uint8_t>(state_.fossil_open_request >> 8)));
  }
  state_.port_open = 0;
  if (state_.vectors_hooked) {
    tick_.remove();
    screen_.remove_hooks();
    pc_.dos_set_vector(pc::Pc::kBreakVector, previous_break_);
  }
  state_.vectors_hooked = 0;
  tick_.speaker_off();
}

}  // namespace qpool::door
