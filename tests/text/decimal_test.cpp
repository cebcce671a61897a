/*
 * Pins down that leading_decimal reads digits from the very first character, gives 0 when none
 * stand there, and holds an overlong number at 99999.
 */
#include "text/decimal.hpp"

#include <gtest/gtest.h>

namespace qpool::text {
namespace {

TEST(LeadingDecimal, TakesTheDigitsAtTheStartOnly) {
  EXPECT_EQ(leading_decimal("04"), 4);
  EXPECT_EQ(leading_decimal("3x"), 3);
  EXPECT_EQ(leading_decimal("-3"), 0);
  EXPECT_EQ(leading_decimal(" 7"), 0);
  EXPECT_EQ(leading_decimal("abc"), 0);
  EXPECT_EQ(leading_decimal(""), 0);
  EXPECT_EQ(leading_decimal("99999999999999999999"), 99999);  // held, never overflowed
}

}  // namespace
}  // namespace qpool::text
