// Four real doors on one pool at once, known and new callers, then the period scored: no saved
// pick lost, no player in two files, and the scores equal a count made from the saved files.
// The 16-node run of minutes is under `make long-test`.
#include <gtest/gtest.h>

#include "support/many_nodes.hpp"

namespace qpool::test {
namespace {

using namespace std::chrono_literals;

TEST(ManyNodes, FourNodesSaveEveryPickAndTheUpdateScoresThemAll) {
  EXPECT_TRUE(many_nodes_play_and_score(4, 1s));
}

}  // namespace
}  // namespace qpool::test
