// Sixteen real doors on one pool for three minutes, known and new callers one after another on
// each node, then the period scored: no saved pick lost, no player in two files, no file torn,
// and the scores equal a count made from the saved files. Under `make long-test` only.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/many_nodes.hpp"

namespace qpool::test {
namespace {

using namespace std::chrono_literals;

TEST(ManyNodesLong, SixteenNodesForMinutesThenTheUpdate) {
  if (std::getenv("QPOOL_LONG_TESTS") == nullptr) GTEST_SKIP() << "a long test: make long-test";
  EXPECT_TRUE(many_nodes_play_and_score(16, 180s));
}

}  // namespace
}  // namespace qpool::test
