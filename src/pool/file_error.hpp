#pragma once
// The one reaction to a game file that cannot be opened: a screen line, ERROR.FIL holding the one
// line that names the file and the routine, a 5-second pause and exit code 1.
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "door/call/door.hpp"

namespace qpool {

using FileErrorCode = std::uint16_t;

// The game's own read of DOOR.SYS (drop-file mode 2) failing; outside 1-16, which name the
// game's and the pool's files.
inline constexpr FileErrorCode FILE_ERROR_READ_DOOR_SYS = 100;

// The ERROR.FIL line of each code; "Undefined File Error" outside 1-16.
std::string_view file_error_text(FileErrorCode code);

// Never returns. Before the door is open its screen lines go to the local console directly.
[[noreturn]] void REPORT_FILE_ERROR(door::Door& door, FileErrorCode code,
                                    const std::filesystem::path& dir = ".");

}  // namespace qpool
