#pragma once
// The sysop's console of the host machine, chosen once the caller's line is known: the terminal
// the door was started from must never be the one that carries the caller, and a door whose line
// is a socket runs headless unless the sysop asks for the screen. Until the choice is made the
// console shows nothing and takes no key, and what the door writes through DOS meanwhile (a
// message that it cannot start: its terminal may be the caller's) goes to standard error as plain
// text, as a headless door's does.
#include <memory>

#include "pc/sysop_console.hpp"
#include "text/ansi_stripper.hpp"

namespace qpool::host {

class ConsoleSwitch : public pc::SysopConsole {
 public:
  void choose(std::unique_ptr<pc::SysopConsole> console);

  void render(const pc::Video& video) override;
  void pump(pc::Keyboard& keyboard) override;
  bool take_break() override;
  void beep() override;
  void tone(bool on, unsigned hz) override;
  void dos_output(std::span<const std::uint8_t> bytes) override;
  void dos_display(std::uint8_t byte) override;
  void restore() override;
  bool hung_up() const override;

 private:
  std::unique_ptr<pc::SysopConsole> chosen_;
  text::AnsiStripper plain_;
};

}  // namespace qpool::host
