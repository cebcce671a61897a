#pragma once
// The sysop's side of the machine: where the video buffer is shown and the local keys come from.
// Backends: a real terminal, headless (nothing shown, no keys) and the simulated one of the tests.
#include <cstdint>
#include <span>

namespace qpool::pc {

class Video;
class Keyboard;

class SysopConsole {
 public:
  virtual ~SysopConsole() = default;
  // Shows the screen; called when it may have changed.
  virtual void render(const Video&) {}
  // Moves keys typed on the console into the BIOS buffer while it has room.
  virtual void pump(Keyboard&) {}
  // True once for each Ctrl-Break typed on the console.
  virtual bool take_break() { return false; }
  virtual void beep() {}
  virtual void tone(bool /*on*/, unsigned /*hz*/) {}
  // Bytes the program wrote to its standard output or error handles. Once the door's window hook
  // is in place these writes reach the console as display characters instead.
  virtual void dos_output(std::span<const std::uint8_t>) {}
  // One byte of the DOS display-character function (the door's local control sequences).
  virtual void dos_display(std::uint8_t) {}
  // Gives the terminal back as it was found; safe to call more than once.
  virtual void restore() {}
  // True once the console's terminal has hung up (closed, or gone with its session).
  virtual bool hung_up() const { return false; }
};

}  // namespace qpool::pc
