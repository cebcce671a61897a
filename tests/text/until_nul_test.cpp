/*
 * Checks that until_nul keeps only what precedes the first NUL; the s suffix keeps the bytes after
 * it in the input.
 */
#include "text/until_nul.hpp"

#include <gtest/gtest.h>

#include <string>

namespace qpool::text {
namespace {

TEST(UntilNul, ATextEndsAtItsFirstNulByte) {
  using namespace std::string_literals;
  EXPECT_EQ(until_nul("AB\0CD"s), "AB");
  EXPECT_EQ(until_nul("\0AB"s), "");
  EXPECT_EQ(until_nul("ABC"), "ABC");
  EXPECT_EQ(until_nul(""), "");
}

}  // namespace
}  // namespace qpool::text
