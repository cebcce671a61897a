/*
 * Passes the machine's screen, key and sound calls on to one owned console and a list of borrowed
 * screens. Frames, key pumping and restore reach both; the rest goes to the owned console alone.
 * Until that one is chosen, DOS output is stripped and written to standard error.
 */
#include "host/console_switch.hpp"

#include <unistd.h>

#include <algorithm>
#include <string>

namespace qpool::host {

void ConsoleSwitch::choose(std::unique_ptr<pc::SysopConsole> console) {
  chosen_ = std::move(console);
}

void ConsoleSwitch::add_output(pc::SysopConsole& output) { outputs_.push_back(&output); }

void ConsoleSwitch::remove_output(pc::SysopConsole& output) { std::erase(outputs_, &output); }

// The list is walked in place, so an output must not add or remove outputs from inside this call.
void ConsoleSwitch::render(const pc::Video& video) {
  if (chosen_) chosen_->render(video);
  for (pc::SysopConsole* output : outputs_) output->render(video);
}

// The node's own keys first, then each further screen's, as the buffer has room.
void ConsoleSwitch::pump(pc::Keyboard& keyboard) {
  if (chosen_) chosen_->pump(keyboard);
  for (pc::SysopConsole* output : outputs_) output->pump(keyboard);
}

bool ConsoleSwitch::take_break() { return chosen_ && chosen_->take_break(); }

void ConsoleSwitch::beep() {
  if (chosen_) chosen_->beep();
}

void ConsoleSwitch::tone(bool on, unsigned hz) {
  if (chosen_) chosen_->tone(on, hz);
}

void ConsoleSwitch::dos_output(std::span<const std::uint8_t> bytes) {
  if (chosen_) {
    chosen_->dos_output(bytes);
    return;
  }
  std::string text;
  plain_.append_plain(bytes, text);
  // Bytes that strip to nothing cause no write; a failed or short write loses text without
  // stopping the door.
  if (!text.empty()) {
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
  }
}

void ConsoleSwitch::dos_display(std::uint8_t byte) {
  if (chosen_) chosen_->dos_display(byte);
}

void ConsoleSwitch::restore() {
  if (chosen_) chosen_->restore();
  for (pc::SysopConsole* output : outputs_) output->restore();
}

bool ConsoleSwitch::hung_up() const { return chosen_ && chosen_->hung_up(); }

}  // namespace qpool::host
