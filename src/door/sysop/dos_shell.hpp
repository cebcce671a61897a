#pragma once
// The sysop's way out to the command interpreter and back while the caller waits (F5): the
// caller is told, the clock tick is suspended, the program named by COMSPEC runs with an empty
// command line on the whole local screen, and on its return the UART is set up again (a program
// may have reprogrammed it), the tick resumes and the status bar comes back.
#include <string_view>

#include "door/call/door.hpp"
#include "door/sysop/status_line.hpp"

namespace qpool::door {

inline constexpr std::string_view kShellLeftText = "Sysop has exited to DOS, please standby ...";
inline constexpr std::string_view kShellBackText = "Sysop has returned. Thanks for waiting. ";

// Returns when the command interpreter has ended; at once when COMSPEC is not set or names a
// program that cannot be started, with both messages sent all the same.
void dos_shell(Door& door, StatusLine& status);

}  // namespace qpool::door
