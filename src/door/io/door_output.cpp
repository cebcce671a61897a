/*
 * Turns text, colour and cursor requests into bytes for the local screen and the caller's line.
 * Plain text goes through door_puts and escape sequences through door_put_control; both end in
 * door_transmit, while door_putc hands its byte straight to Comm. Flags in the shared DoorState
 * decide at each call whether the local echo, colour and cursor sequences go out.
 */
#include "door/io/door_output.hpp"

#include <charconv>

#include "text/until_nul.hpp"

namespace qpool::door {

// Indexed directly by colour code, so the order matters: code 12 gives ESC[1;31m, bright red.
const std::array<std::string_view, 18> kColorSequences = {
    "\x1b[0m",    "\x1b[34;40m", "\x1b[0;32m", "\x1b[0;36m", "\x1b[0;31m",    "\x1b[0;35m",
    "\x1b[0;33m", "\x1b[0;37m",  "\x1b[1;30m", "\x1b[1;34m", "\x1b[1;32m",    "\x1b[1;36m",
    "\x1b[1;31m", "\x1b[1;35m",  "\x1b[1;33m", "\x1b[1;37m", "\x1b[0;30;47m", "\x1b[0;31;47m"};

using text::until_nul;

void DoorOutput::door_puts(std::string_view text) {
  text = until_nul(text);
  if (echo()) screen_.local_echo_text(text);
  door_transmit(text);
}

void DoorOutput::door_puts_list(std::initializer_list<std::string_view> texts) {
  for (std::string_view text : texts) door_puts(text);
}

void DoorOutput::door_put_control(std::string_view sequence) {
  sequence = until_nul(sequence);
  if (echo()) screen_.local_control(sequence);
  door_transmit(sequence);
}

void DoorOutput::door_putc(std::uint16_t ch) {
  const auto byte = static_cast<std::uint8_t>(ch);
  if (echo()) screen_.local_putc(byte);
  comm_.comm_put_char(byte);
}

// Drops the text once remote_down is set; otherwise comm_send_text also clears ctrl_k_seen, even
// when no port is open.
void DoorOutput::door_transmit(std::string_view text) {
  if (state_.remote_down == 0) comm_.comm_send_text(until_nul(text));
}

void DoorOutput::door_newline() { door_puts("\r\n"); }

// Each step moves back, overwrites with a blank and moves back again; a count of zero or less
// sends nothing.
void DoorOutput::door_backspace(std::int16_t count) {
  for (std::int16_t i = 0; i < count; ++i) door_puts("\b \b");
}

void DoorOutput::door_set_color(std::int16_t color) {
  // Codes outside 0-17 become 7, which also keeps the table index in range.
  if (!(state_.color_enabled & 1) || color > 17 || color < 0) color = 7;
  screen_.local_set_attr(static_cast<std::uint16_t>(color));
  if (state_.color_enabled != 0) door_put_control(kColorSequences[static_cast<std::size_t>(color)]);
}

// Positions count from 1; row 5, column 12 gives ESC[5;12H. The range check limits the sequence to
// 8 characters, so it fits cursor_buffer_.
void DoorOutput::door_goto(std::int16_t row, std::int16_t col) {
  if (state_.ansi_enabled == 0 || row < 1 || row > 25 || col < 1 || col > 80) return;
  char* out = cursor_buffer_.data();
  *out++ = '\x1b';
  *out++ = '[';
  out = std::to_chars(out, cursor_buffer_.data() + cursor_buffer_.size(), row).ptr;
  *out++ = ';';
  out = std::to_chars(out, cursor_buffer_.data() + cursor_buffer_.size(), col).ptr;
  *out++ = 'H';
  door_put_control(std::string_view(cursor_buffer_.data(),
                                    static_cast<std::size_t>(out - cursor_buffer_.data())));
}

void DoorOutput::door_clear_eol() {
  if (state_.ansi_enabled != 0) door_put_control("\x1b[K");
}

void DoorOutput::door_clear_line(std::int16_t row) {
  if (state_.ansi_enabled == 0) return;
  door_goto(row, 1);
  door_clear_eol();
}

void DoorOutput::door_clear_screen() {
  if (state_.call_ended != 0) return;
  if (state_.ansi_enabled != 0) {
    door_put_control("\x1b[2J");
  } else {
    // Without ANSI the caller gets a form feed, while the local screen is still cleared by the
    // escape sequence, whatever local_display_on says.
    door_transmit("\x0c");
    screen_.local_control("\x1b[2J");
  }
}

}  // namespace qpool::door
