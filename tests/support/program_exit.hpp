#pragma once
// The code a game routine ended the program with, for the tests that run one directly.
#include <functional>

#include "pool/program_end.hpp"

namespace qpool::test {

// The exit code `routine` ended the program with, or -1 when it returned.
inline int exit_code_of(const std::function<void()>& routine) {
  try {
    routine();
  } catch (const ProgramEnd& end) {
    return end.code;
  }
  return -1;
}

}  // namespace qpool::test
