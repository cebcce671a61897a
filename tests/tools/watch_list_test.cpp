// What qpoolctl watch writes to the sysop's terminal of a node it has not drawn: a caller's name
// from a drop file, made harmless whatever bytes it holds, one line a node.
#include <gtest/gtest.h>

#include <string>

#include "tools/watch.hpp"

namespace qpool::tools {
namespace {

TEST(WatchList, ANodesLineHoldsNoControlOfTheCallersName) {
  const struct {
    const char* node;
    std::string caller;
    const char* line;
  } cases[] = {
      {"1", "DANA WHITLOCK", "  1        DANA WHITLOCK"},
      {"12", "EVIL\x1b]2;OWNED\x07\x1b[2J", "  12       EVIL\\x1B]2;OWNED\\x07\\x1B[2J"},
      {"3",
       "A\x9b"
       "1m\x9d"
       "0;X\x9c",
       "  3        A\u00a2"
       "1m\u00a5"
       "0;X\u00a3"},
      {"4", "LEE\r\nMARSH\x7f", "  4        LEE\\x0D\\x0AMARSH\\x7F"},
      {"5", std::string("NUL\0ED", 6), "  5        NUL\\x00ED"},
      {"\x1b[2J", "X", "  \\x1B[2J  X"},
      {"pid1234567890", "X", "  pid1234567890 X"},
  };
  for (const auto& k : cases) EXPECT_EQ(node_list_line(k.node, k.caller), k.line) << k.line;
}

}  // namespace
}  // namespace qpool::tools
