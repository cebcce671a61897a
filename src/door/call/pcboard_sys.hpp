#pragma once
// PCBOARD.SYS, the drop file of fixed byte positions that a PCBoard BBS writes for the door and
// reads back after it. Two layouts are read: the newer one, told by a colon at byte 114 (inside
// its event time), and an older one. A field the file is too short to hold leaves its CallerInfo
// field as it was, as a missing line does in the text drop files; nothing is read past the file.
#include <cstdint>
#include <filesystem>
#include <span>

#include "door/call/caller_info.hpp"
#include "door/io/door_state.hpp"

namespace qpool::door {

// Fills `caller` and `state` from the bytes of a PCBOARD.SYS, and says in `old_layout` which
// layout it has: DOOR_OK, or DOOR_ERR_READ when the file holds no caller (empty, bytes 9-28 all
// blanks, or a first name that is missing or starts with a blank).
DoorOpenResult parse_pcboard_image(std::span<const std::uint8_t> image, CallerInfo& caller,
                                   DoorState& state, std::uint16_t& old_layout);

// Opens the PCBOARD.SYS at `path` (already found on disk), locks it against other programs, reads
// it into `call.pcboard_image` and fills `caller` and `state` from it: DOOR_OK, DOOR_ERR_OPEN (no
// such file, or one that another program holds), DOOR_ERR_READ or DOOR_ERR_MEMORY. Unless the file
// could not be opened or held in memory, it stays open in `call` until write_back_pcboard.
DoorOpenResult read_pcboard_sys(const std::filesystem::path& path, CallerInfo& caller,
                                DoorState& state, CallState& call);

// The caller's minutes left, kept in the image of a newer-layout file for the BBS to read back.
void record_minutes_left(CallState& call, std::int16_t minutes);

// Writes the image back over the file from its start and closes the file. The door goes on
// whatever the outcome; a write that fails is told on standard error.
void write_back_pcboard(CallState& call);

}  // namespace qpool::door
