/*
 * Turns a test's text into queued BIOS keys, at once or at a clock time, fits serial ports with a
 * line and a UART, and reads screen rows back as UTF-8.
 */
#include "sim/sim_machine.hpp"

#include "text/cp437.hpp"

namespace qpool::sim {

void SimConsole::pump(pc::Keyboard& keyboard) { keys_.pump(keyboard); }

bool SimConsole::take_break() { return keys_.take_break(); }

void SimMachine::type(std::string_view keys) {
  for (unsigned char c : keys) console_.queue(pc::Keyboard::key_for_ascii(c));
}

void SimMachine::type_at(std::uint64_t at_ms, std::string keys) {
  // The event owns its copy of the keys, since it runs after this call has returned.
  clock_.at(at_ms, [this, keys = std::move(keys)] { type(keys); });
}

SimLine& SimMachine::attach_line(int com, pc::Uart16550::Settings settings) {
  // A `com` outside 1 to 4 makes at() throw, 0 included, as -1 becomes a huge index.
  Port& port = ports_.at(static_cast<std::size_t>(com - 1));
  port.line = std::make_unique<SimLine>(clock_);
  // The UART is built on the line, so the line must exist first.
  port.uart = std::make_unique<pc::Uart16550>(*port.line, settings);
  const pc::ComPort& where = pc::kStandardComPorts.at(static_cast<std::size_t>(com - 1));
  pc::attach_uart(pc_, *port.uart, where.base, where.irq);
  return *port.line;
}

std::string SimMachine::row_text(int row) const {
  std::string text;
  for (int col = 0; col < pc::Video::kCols; ++col) {
    const std::uint8_t ch = pc_.video().cell(row - 1, col).ch;
    text::append_utf8(text, ch == 0 ? U' ' : text::kCp437[ch]);
  }
  return text;
}

}  // namespace qpool::sim
