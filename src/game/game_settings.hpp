#pragma once
// GAME.CFG, the game's settings, and the game's own read of DOOR.SYS in drop-file mode 2. Both run
// before the door is open, so their messages go through DOS to the sysop's console.
#include <cstdint>

#include "game/game.hpp"

namespace qpool {

std::int16_t READ_GAME_CFG(Game& game);
// Mode 2 reads only DOOR.SYS: a drop file named DOOR32.SYS ends the start with a message.
void READ_DOOR_SYS(Game& game);

}  // namespace qpool
