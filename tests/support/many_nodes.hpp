#pragma once
// Many real doors on one pool at once, each node's caller a script: callers one after another,
// known players of the demo pool and new ones mixed, each picking period 3 and quitting. The
// picks each caller saw saved are kept; then the updater scores the period, and the result is
// checked against a count made here from the saved player files and the results.
#include <chrono>

#include <gtest/gtest.h>

namespace qpool::test {

// Runs `nodes` doors side by side for at least `play_for` (each node finishes the call it is in),
// then the update, and checks everything.
::testing::AssertionResult many_nodes_play_and_score(int nodes, std::chrono::seconds play_for);

}  // namespace qpool::test
