#pragma once
// The door kit's process-wide flags, in one record that a test can make fresh. Interrupt handlers
// set some of them (call_ended, remote_down, exit_reason, status_refresh_due) with single stores;
// the main program only tests or clears those.
#include <cstdint>

#include "pc/function_numbers.hpp"

namespace qpool::door {

enum ExitReason : std::uint8_t {
  EXIT_NORMAL = 0,
  EXIT_CARRIER_LOST = 1,
  EXIT_KEYBOARD_TIMEOUT = 2,
  EXIT_SYSOP = 3,
  EXIT_TIME_EXPIRED = 4,
};

struct DoorState {
  // The end-of-call latch and its cause.
  std::uint16_t call_ended = 0;
  ExitReason exit_reason = EXIT_NORMAL;

  // Output flags.
  std::uint16_t ansi_enabled = 0;
  std::uint16_t color_enabled = 0;
  std::uint16_t local_display_on = 0;
  std::uint16_t local_mode = 0;
  std::uint16_t remote_down = 0;

  // Status line and key poll.
  std::uint16_t status_refresh_due = 0;
  std::uint16_t status_line_drawing = 0;
  std::uint16_t local_beep_off = 0;
  std::uint16_t keyboard_timed_out = 0;
  // 1 while the caller's minutes are checked at every key poll: from door_open to door_close.
  std::uint16_t time_limit_counted = 0;

  // 1 while the clock tick is being handled, or while the sysop's DOS shell suspends it.
  std::uint16_t tick_busy = 0;

  // Inactivity limits and counters, in tick-minutes and tick-seconds.
  std::uint8_t keyboard_warn_minutes = 2;
  std::uint8_t keyboard_disconnect_minutes = 5;
  std::uint8_t idle_minutes = 0;
  std::uint8_t idle_seconds = 0;

  // The port.
  std::uint8_t port_open = 0;
  std::uint16_t fossil_mode = 0;
  std::uint16_t fossil_port = 0;
  std::uint16_t fossil_open_request = pc::request(pc::fossil::kOpen);
  std::uint16_t uart_base = 0;
  std::uint16_t uart_irq = 0;
  std::uint8_t uart_vector = 0;
  std::uint8_t uart_irq_mask = 0;
  std::uint16_t port_from_option = 0;
  std::uint16_t tx_blocked = 0;
  std::uint16_t tx_active = 0;  // 1 while our UART's transmitter runs on THR-empty interrupts
  std::uint8_t vectors_hooked = 0;

  // The serial driver: the modem lines as last read and DTR as last set, the transmit flow
  // control and the UART's kind, as the status page shows them; the rules of its waits.
  std::uint16_t dsr_on = 0;
  std::uint16_t dcd_on = 0;
  std::uint16_t dtr_on = 0;
  std::uint8_t tx_xoff = 0;             // the caller sent XOFF: output is paused
  std::uint8_t tx_resume_pending = 0;   // output must be restarted after a pause
  std::uint8_t rx_flow_stopped = 0;     // RTS dropped: the receive ring is full
  std::uint16_t tx_overflow = 0;        // bytes refused by the transmit ring since the last wait
  std::uint16_t tx_burst = 0;           // bytes per THR-empty interrupt: 15 with a FIFO, else 1
  std::uint8_t ier_shadow = 0;          // 0Bh while transmitting, 0Dh while stopped
  std::uint16_t ctrl_k_seen = 0;        // the caller sent Ctrl-K (never queued)
  std::uint16_t carrier_required = 0;   // 0 while the modem is commanded without a carrier
  std::uint16_t drain_cycle_ticks = 0;  // one drain cycle, in 55 ms steps
};

}  // namespace qpool::door
