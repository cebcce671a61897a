#pragma once
// The line-oriented drop files a BBS writes for the door: DOOR.SYS, DORINFOn.DEF, CALLINFO.BBS and
// GENERIC.SYS, read into CallerInfo and the output flags. The reader never reads past the end of
// the file's text: lines a short file lacks read as empty.
#include <filesystem>
#include <string_view>

#include "door/call/caller_info.hpp"
#include "door/io/door_state.hpp"

namespace qpool::door {

// Reads the drop file at `path` (already found on disk) of `kind`. `logon_hhmm` is the current
// time as HH:MM, which becomes the caller's log-on time.
DoorOpenResult read_text_drop_file(const std::filesystem::path& path, DropFileKind kind,
                                   CallerInfo& caller, DoorState& state,
                                   std::string_view logon_hhmm);

}  // namespace qpool::door
