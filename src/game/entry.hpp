#pragma once
// The entry point: the start-up order, the one exit path and CLOSE_AT_EXIT.
#include <cstdint>
#include <optional>

#include "game/game.hpp"

namespace qpool {

// Runs the whole program on `game` and returns its exit code; the door is closed exactly once
// on every way out after a successful door_open, and never otherwise.
int run_program(Game& game);

void CLOSE_AT_EXIT(Game& game);

// The program on a machine, as main() runs it.
int qpool_main(pc::Pc& pc, int argc, const char* const* argv);

// The FOSSIL port (from 0) when the command line's port option puts the caller's line on the
// FOSSIL path; the door reads the option the same way when it opens.
std::optional<std::uint16_t> fossil_port_of_options(int argc, const char* const* argv);
// The UART's base address and IRQ when the command line's port option names one.
std::optional<door::UartPort> uart_port_of_options(int argc, const char* const* argv);

}  // namespace qpool
