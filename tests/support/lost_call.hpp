#pragma once
// A scripted call on the bundled demo pool whose caller's line is cut at a chosen point: at one
// of the call's screens (before the caller answers it) or right after the Nth key the caller
// sends. The door must then end within a second with code 1 (0 once the farewell is on the
// screen), save nothing unless the caller had quit with Q, damage nothing, and give back the
// modes of a sysop's terminal it drew on.
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qpool::test {

enum class LostLine {
  SOCKET_AT_HANDLE,          // DOOR32.SYS's socket at descriptor 11
  STDIO_SOCKET,              // PORT:F:1, a socket as standard input and output
  STDIO_SOCKET_WITH_SCREEN,  // the same with --local-screen on a pty as the sysop's console
  PTY_DEVICE,                // COM1 as QPOOL_COM1, a pty's slave: the UART path
};

struct Cut {
  LostLine line;
  int screen = -1;    // cut when this screen of the script shows, or
  int after_key = 0;  // cut right after the caller has sent this many keys
};

// The screens of the script, in order, and the number of keys it sends in all.
const std::vector<std::string>& lost_call_screens();
int lost_call_keys();
std::string describe(const Cut& cut);

// Plays the call, cuts the line and checks how the door ended.
::testing::AssertionResult call_cut_ends_cleanly(const Cut& cut);

}  // namespace qpool::test
