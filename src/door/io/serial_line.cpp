/*
 * Turns a modem status byte into the door's line flags and a result code.
 */
#include "door/io/serial_line.hpp"

namespace qpool::door {

std::uint16_t LineContext::classify(std::uint8_t modem_status) const {
  state.dsr_on = (modem_status & ModemStatus::kDsr) ? 1 : 0;
  const bool carrier = (modem_status & ModemStatus::kDcd) != 0;
  state.dcd_on = carrier ? 1 : 0;
  if (modem_status & ModemStatus::kCts) {
    state.tx_blocked = 0;
    // With CTS up but no carrier, 10h gives 3 only while carrier_required is 1.
    return carrier || state.carrier_required != 1 ? 0 : 3;
  }
  state.tx_blocked = 1;
  return carrier ? 1 : 3;
}

}  // namespace qpool::door
