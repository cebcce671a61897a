#include "door/call/drop_files.hpp"

namespace qpool::door {

// A first form: PREREAD only (the game has filled CallerInfo); the file readers come next.
DoorOpenResult read_text_drop_file(const std::filesystem::path&, DropFileKind kind,
                                   CallerInfo& caller, DoorState& state,
                                   std::string_view logon_hhmm) {
  if (kind != DropFileKind::PREREAD) return DOOR_ERR_READ;
  caller.logon_time = std::string(logon_hhmm);
  state.local_display_on = 1;
  return DOOR_OK;
}

}  // namespace qpool::door
