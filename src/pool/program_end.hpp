#pragma once
// The one way to end the program: a small exception that unwinds to the entry point, which then
// closes the door (when it was opened) and returns the code.
#include "door/call/door.hpp"

namespace qpool {

struct ProgramEnd {
  int code;
};

[[noreturn]] inline void end_program(int code) { throw ProgramEnd{code}; }

// Every game routine begins with this test: an ended call ends the program with code 1.
inline void end_if_call_ended(const door::Door& door) {
  if (door.call_ended()) end_program(1);
}

}  // namespace qpool
