#pragma once
// The door's output: every text, colour, cursor move and clear that the caller sees goes through
// these operations, which feed the local screen first and the remote line second. Texts end at
// their first NUL byte, if they hold one.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "door/io/comm.hpp"
#include "door/io/door_state.hpp"
#include "door/io/local_screen.hpp"

namespace qpool::door {

// The door's 18 colour sequences, by colour code.
extern const std::array<std::string_view, 18> kColorSequences;

class DoorOutput {
 public:
  DoorOutput(DoorState& state, LocalScreen& screen, Comm& comm)
      : state_(state), screen_(screen), comm_(comm) {}

  void door_puts(std::string_view text);
  void door_puts_list(std::initializer_list<std::string_view> texts);
  void door_put_control(std::string_view sequence);
  void door_putc(std::uint16_t ch);
  void door_transmit(std::string_view text);
  void door_newline();
  void door_backspace(std::int16_t count);
  void door_set_ansi(std::uint16_t flag) { state_.ansi_enabled = flag; }
  void door_set_color(std::int16_t color);
  void door_goto(std::int16_t row, std::int16_t col);
  void door_clear_eol();
  void door_clear_line(std::int16_t row);
  void door_clear_screen();

 private:
  bool echo() const { return state_.local_display_on == 1; }

  DoorState& state_;
  LocalScreen& screen_;
  Comm& comm_;
  std::array<char, 16> cursor_buffer_{};
};

}  // namespace qpool::door
