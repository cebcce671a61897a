#pragma once
// The sysop's chat with the caller (F10): both sides type to each other until the sysop presses
// ESC or the call ends. It runs inside the key poll that read F10; the sysop's other keys keep
// working inside it, F10 included, which opens a chat within the chat.
#include "door/call/door.hpp"

namespace qpool::door {

void sysop_chat(Door& door);

}  // namespace qpool::door
