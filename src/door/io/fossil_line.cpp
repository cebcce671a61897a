#include "door/io/fossil_line.hpp"

#include "pc/function_numbers.hpp"
#include "text/until_nul.hpp"

namespace qpool::door {

namespace fossil = pc::fossil;

pc::Regs FossilLine::call(std::uint8_t function, std::uint8_t al) {
  pc::Regs regs;
  regs.ax = pc::Regs::pair(function, al);
  regs.dx = context_.state.fossil_port;
  context_.pc.int86(pc::Pc::kSerialVector, regs);
  return regs;
}

bool FossilLine::initialise(std::uint16_t request, std::uint16_t port) {
  pc::Regs regs;
  regs.ax = request;
  regs.dx = port;
  context_.pc.int86(pc::Pc::kSerialVector, regs);
  return regs.ax == fossil::kSignature;
}

// The driver waits a while for room and says when it ran out of patience: the byte is offered
// again until it goes or the call has ended. Once the call has ended, a line that timed out is
// given nothing more to wait on, so the closing text cannot hold the door for a second a byte.
void FossilLine::put_char(std::uint8_t byte) {
  if (context_.state.call_ended && stalled_) return;
  while (call(fossil::kTransmit, byte).ah() & fossil::kTimedOut) {
    stalled_ = true;
    if (context_.state.call_ended) return;
  }
  stalled_ = false;
}

void FossilLine::send_text(std::string_view text) {
  for (char c : text::until_nul(text)) put_char(static_cast<std::uint8_t>(c));
}

std::uint16_t FossilLine::rx_count() {
  if (!open()) return 0;
  const pc::Regs regs = call(fossil::kPeek);
  return regs.ax == fossil::kNothingWaiting ? 0 : static_cast<std::uint16_t>(regs.ax + 1);
}

std::uint16_t FossilLine::get_byte() {
  if (!open()) return 0;
  const pc::Regs regs = call(fossil::kReceive);
  if (context_.reset_idle) context_.reset_idle();
  return regs.ax;
}

// The same classing as the UART's, from the driver's status call; MCR is the driver's, and DTR
// is left as it was.
std::uint16_t FossilLine::line_status() { return context_.classify(modem_status()); }

std::uint8_t FossilLine::modem_status() { return call(fossil::kStatus).al(); }

void FossilLine::raise_dtr() {
  call(fossil::kSetDtr, 1);
  context_.state.dtr_on = 1;
}

void FossilLine::lower_dtr() {
  call(fossil::kSetDtr, 0);
  context_.state.dtr_on = 0;
}

// The driver purges what it has not sent; the line then has room again for the closing message.
void FossilLine::drop_queued_output() {
  call(fossil::kPurgeOutput);
  stalled_ = false;
}

bool FossilLine::line_gone() const {
  return context_.pc.line_hung_up(pc::Pc::LineKind::kFossil, context_.state.fossil_port);
}

bool FossilLine::modem_on_line() const {
  return context_.pc.modem_on_line(pc::Pc::LineKind::kFossil, context_.state.fossil_port);
}

// All output is sent, then the driver is released with the request that goes with its opening.
void FossilLine::close() {
  call(fossil::kDrainOutput);
  call(fossil::release_for(static_cast<std::uint8_t>(context_.state.fossil_open_request >> 8)));
}

}  // namespace qpool::door
