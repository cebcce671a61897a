#include "door/call/drop_files.hpp"

namespace qpool::door {

DoorOpenResult read_text_drop_file(const std::filesystem::path&, DropFileKind, CallerInfo&,
                                   DoorState&, std::string_view) {
  return DOOR_ERR_READ;
}

}  // namespace qpool::door
