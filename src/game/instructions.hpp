#pragma once
// The main menu's instructions (two framed pages, each held until a key) and the two notices that
// replace the menu while the pool is locked or awaits its period's results.
#include <array>
#include <string_view>

#include "pool/session.hpp"

namespace qpool {

// Lines 4 to 19 of each instruction page: the text between the frame characters.
using InstructionPage = std::array<std::string_view, 16>;
extern const std::array<InstructionPage, 2> kInstructionPages;

// Returns to the menu loop, which draws the menu again.
void SHOW_INSTRUCTIONS(Session& s);
// Both notices are held 7 seconds and end the program with code 0.
[[noreturn]] void LOCKED_NOTICE(Session& s);
[[noreturn]] void AWAITING_RESULTS_NOTICE(Session& s);

}  // namespace qpool
