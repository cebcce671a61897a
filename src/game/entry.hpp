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
int qpool_main(pc::Pc& pc, const door::CommandLine& command_line);

}  // namespace qpool
