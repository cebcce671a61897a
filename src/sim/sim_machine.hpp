#pragma once
// The simulated machine of the tests: a PC on a clock that moves only by what the program waits,
// with a scripted local keyboard, a screen that tests read cell by cell, serial ports on scripted
// lines, and an environment and programs of the test's own.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "pc/key_queue.hpp"
#include "pc/pc.hpp"
#include "pc/uart16550.hpp"
#include "sim/sim_clock.hpp"
#include "sim/sim_line.hpp"
#include "sim/sim_programs.hpp"

namespace qpool::sim {

// The console of the simulated machine: keys queued by a test reach the BIOS buffer as it has
// room; beeps are counted.
class SimConsole : public pc::SysopConsole {
 public:
  void pump(pc::Keyboard& keyboard) override;
  bool take_break() override;
  void beep() override { ++beeps; }
  void tone(bool on, unsigned hz) override {
    if (on && !sounding_) ++tones;
    sounding_ = on;
    tone_hz = on ? hz : 0;
  }
  void dos_display(std::uint8_t byte) override { dos_text += static_cast<char>(byte); }
  void dos_output(std::span<const std::uint8_t> bytes) override {
    dos_text.append(bytes.begin(), bytes.end());
  }

  void queue(std::uint16_t key) { keys_.push(key); }
  void queue_break() { keys_.push_break(); }
  bool idle() const { return keys_.empty(); }

  int beeps = 0;
  int tones = 0;         // times the speaker started sounding
  unsigned tone_hz = 0;  // its pitch while it sounds, else 0
  std::string dos_text;  // everything written through DOS output

 private:
  pc::KeyQueue keys_;
  bool sounding_ = false;
};

class SimMachine {
 public:
  SimMachine() : pc_(clock_, console_) { pc_.set_program_host(programs_); }

  pc::Pc& pc() { return pc_; }
  SimClock& clock() { return clock_; }
  SimConsole& console() { return console_; }
  SimPrograms& programs() { return programs_; }

  // Types ordinary keys on the local keyboard (each byte one key).
  void type(std::string_view keys);
  // Presses one key given as its BIOS value (scan code * 256 + ASCII).
  void press(std::uint16_t key) { console_.queue(key); }
  // Types `keys` once the clock reaches `at_ms`.
  void type_at(std::uint64_t at_ms, std::string keys);

  // A row of the screen (1-based) as UTF-8 text, trailing blanks kept.
  std::string row_text(int row) const;
  const pc::Cell& cell(int row, int col) const { return pc_.video().cell(row - 1, col - 1); }

  // Puts a UART (a 16550A unless `settings` say otherwise) on COM `com` (1-4), at its standard
  // base address and IRQ, on a simulated line, which is returned for the test to drive.
  SimLine& attach_line(int com, pc::Uart16550::Settings settings = {});
  pc::Uart16550& uart(int com) { return *ports_.at(static_cast<std::size_t>(com - 1)).uart; }
  SimLine& line(int com) { return *ports_.at(static_cast<std::size_t>(com - 1)).line; }

 private:
  struct Port {
    std::unique_ptr<SimLine> line;
    std::unique_ptr<pc::Uart16550> uart;
  };

  SimClock clock_;
  SimConsole console_;
  SimPrograms programs_{clock_};
  std::array<Port, 4> ports_;  // before the PC, which holds on to them until it goes
  pc::Pc pc_;
};

}  // namespace qpool::sim
