/*
 * Checks the parsing rules for the lines in the pool's text files: how names compare, which period
 * a line belongs to and how a top pick record splits. Each is a plain call on a string, with no
 * files or door.
 */
#include <gtest/gtest.h>

#include "pool_fixture.hpp"

namespace qpool {
namespace {

TEST(NamesEqual, ComparesWholeNamesWithoutCaseOrTrailingBlanks) {
  struct Case {
    const char *a, *b;
    bool equal;
  } cases[] = {
      {"SMITH JO\n", "smith jo", true},   {"SMITH JO   \n", "SMITH JO", true},
      {"SMITH JO", "SMITH JO  ", true},   {"SMITH JO\n", "SMITH", false},
      {"SMITH\n", "SMITH JO", false},     {"SMITH JOE\n", "SMITH JO", false},
      {" SMITH JO\n", "SMITH JO", false}, {"\n", "", true},
  };
  for (const Case& c : cases) EXPECT_EQ(names_equal(c.a, c.b), c.equal) << c.a << "|" << c.b;
}

// A minus with no number before it gives 0, but a line without a minus gives -1. A huge number is
// held at 99999 and does not overflow.
TEST(PeriodOfLine, IsTheNumberBeforeTheFirstMinus) {
  struct Case {
    const char* line;
    int period;
  } cases[] = {{"12-112T\n", 12}, {"7-1\n", 7},   {"-11\n", 0}, {"x-11\n", 0},
               {"3-1-2\n", 3},    {"112T\n", -1}, {"", -1},     {"99999999999-1", 99999}};
  for (const Case& c : cases) EXPECT_EQ(period_of_line(c.line), c.period) << c.line;
}

// Fifteen marks pass and sixteen fail, whatever the number of digits in the period.
TEST(IsLineOfPeriod, TakesNoLineOfMoreThanFifteenMarks) {
  EXPECT_TRUE(is_line_of_period("12-111111111111111\n", 12));
  EXPECT_TRUE(is_line_of_period("100-111111111111111", 100));
  EXPECT_FALSE(is_line_of_period("12-1111111111111111\n", 12));
  EXPECT_FALSE(is_line_of_period("12-1\n", 1));
  EXPECT_FALSE(is_line_of_period("12\n", 12));
}

// Splitting from the right keeps a comma inside the name. Too few commas or an empty field gives
// no record.
TEST(ParseTopPickRecord, SplitsAtTheLastThreeCommas) {
  const auto record = parse_top_pick_record("SMITH, JO,4,9,75\n");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->name, "SMITH, JO");
  EXPECT_EQ(record->period, "4");
  EXPECT_EQ(record->correct, "9");
  EXPECT_EQ(record->percent, "75");
  EXPECT_FALSE(parse_top_pick_record("SMITH,4,9\n"));
  EXPECT_FALSE(parse_top_pick_record("SMITH,4,,75\n"));
  EXPECT_FALSE(parse_top_pick_record("\n"));
}

}  // namespace
}  // namespace qpool
