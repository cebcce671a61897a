#pragma once
// The sysop's console of the host machine, made of outputs: the node's own console, chosen once
// the caller's line is known (the terminal the door was started from, which must never be the one
// that carries the caller, or headless), and any further screens the frames fan out to and keys
// come in from (the watchers of a headless node). Until the choice is made the console shows
// nothing and takes no key, and what the door writes through DOS meanwhile (a message that it
// cannot start: its terminal may be the caller's) goes to standard error as plain text, as a
// headless door's does. Beeps, tones, Ctrl-Break, DOS output and a hang-up are the node's own
// console's; the further screens only show the screen and bring keys.
#include <memory>
#include <vector>

#include "pc/sysop_console.hpp"
#include "text/ansi_stripper.hpp"

namespace qpool::host {

class ConsoleSwitch : public pc::SysopConsole {
 public:
  void choose(std::unique_ptr<pc::SysopConsole> console);
  // Another screen; it must live until removed, or as long as the switch.
  void add_output(pc::SysopConsole& output);
  void remove_output(pc::SysopConsole& output);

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
  std::vector<pc::SysopConsole*> outputs_;
  text::AnsiStripper plain_;
};

}  // namespace qpool::host
