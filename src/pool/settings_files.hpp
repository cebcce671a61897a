#pragma once
// The settings files the game reads before the pool's own: GAME.CFG in the pool's folder and, in
// drop-file mode 2, the DOOR.SYS that GAME.CFG names. Each line comes with its line end when it has
// one and is read as its first 80 characters, the rest of a longer line passed over so that every
// later line stays where it is; GAME.CFG's line 2, the drop file's path, is read whole.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pool/session.hpp"

namespace qpool {

// The first `count` lines of GAME.CFG, its name in any case; lines the file lacks are empty.
// Nothing when there is no GAME.CFG; one that cannot be read as text (a directory of that name,
// say) ends the run as the file error READ_GAME_CFG.
std::optional<std::vector<std::string>> read_game_cfg_lines(Session& s, std::size_t count);

// The same for the DOOR.SYS at `path` (relative to the pool's folder unless absolute), every part
// of the path in any case; one that cannot be read ends the run as the file error READ_DOOR_SYS.
std::optional<std::vector<std::string>> read_door_sys_lines(Session& s, std::string_view path,
                                                            std::size_t count);

}  // namespace qpool
