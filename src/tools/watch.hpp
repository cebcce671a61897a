#pragma once
// `qpoolctl watch [POOL_DIR] [--node N]`: the sysop at any terminal watches a headless node of the
// pool in POOL_DIR (the current folder by default) and acts on its call as at the node's own
// keyboard. The node is found from the pool's folder alone (host/watch_place.hpp); with one node
// running no --node is needed, with several they are listed and the command ends with 1. The
// node's 80x25 screen is drawn on this terminal as the door draws its own (TerminalConsole), and
// this terminal's keys are decoded with its terminfo strings and sent as BIOS key values. Ctrl-]
// leaves the call running and ends the watch; F5 (the shell) works only at the node's own
// terminal and Ctrl-C is not sent (the node would take it as a Ctrl-Break). The watch ends when the
// node's call ends.
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qpool::tools {

inline constexpr std::string_view kWatchArguments = "[POOL_DIR] [--node N]";

// A node's text (its id, its caller's name) as it is written to the sysop's terminal: CP437 in
// UTF-8, a control byte (below 20h, 7Fh) as \xNN, so that a name from a drop file cannot move the
// cursor, clear the screen or retitle the window, and no byte 80h-9Fh goes out as a C1 control.
std::string shown_on_terminal(std::string_view cp437);
// A node's line in the list of running nodes: its id in a column, then its caller.
std::string node_list_line(std::string_view node, std::string_view caller);

// Exit codes: 0 after a watch that ended (detached, or the call ended), 1 when there is no node
// to watch (none running, several and no --node, refused), 2 for a wrong command line or no
// terminal to draw on.
int watch_main(std::span<const std::string_view> args);
// The same as one of qpoolctl's subcommands; the watch writes to its terminal and standard error.
int watch_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace qpool::tools
