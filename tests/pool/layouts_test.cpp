/*
 * Holds the text rules for pool lines to tables of inputs and expected results, without a pool on
 * disk. Names are compared in two ways, one that takes control bytes as blanks and one that keeps
 * them. The period and the length of a line decide whether it belongs to a period, and a top pick
 * line is split from its end.
 */
#include <gtest/gtest.h>

#include "pool_fixture.hpp"

namespace qpool {
namespace {

// The line end and trailing blanks don't count, but a leading blank does, and a name that is only
// a line end equals the empty name.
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

// A player file written with the BBS's control bytes in its name finds its player, whose name the
// door now reads with blanks in their place; the CP437 letters stay letters of their own.
TEST(NamesEqual, TakesControlBytesAsBlanks) {
  // A control byte becomes a blank and is not dropped: JO, ESC, SMITH differs from JOSMITH.
  // Trailing ones then fall away like other trailing blanks.
  struct Case {
    const char *a, *b;
    bool equal;
  } cases[] = {
      {"JO\x1b[2JSMITH\n", "JO [2JSMITH", true},
      {"jo\x07smith\n", "JO SMITH", true},
      {"JO SMITH\x7f\x1b\n", "JO SMITH", true},
      {"JO SMITH\r\n", "JO SMITH ", true},
      {"\x1b\x07\n", "", true},
      {"JO\x1bSMITH\n", "JOSMITH", false},
      {"JO \xff\x8e\n", "JO \xff\x8e", true},
      {"JO \xff\n", "JO \x8e", false},
      {"JO \xff\n", "JO", false},
  };
  for (const Case& c : cases) EXPECT_EQ(names_equal(c.a, c.b), c.equal) << c.a << "|" << c.b;
}

// The updater's comparison keeps the BBS's bytes: a control byte is equal only to itself.
TEST(NamesEqualAsWritten, KeepsControlBytesAndOtherwiseComparesAsPlayersNames) {
  struct Case {
    const char *a, *b;
    bool equal;
  } cases[] = {
      {"JO\x07SYSOP", "jo\x07sysop\n", true}, {"JO\x07SYSOP", "JO SYSOP\n", false},
      {"JO SYSOP", "JO\x07SYSOP\n", false},   {"JO SYSOP  ", "jo sysop\n", true},
      {"JO SYSOP\x1b", "JO SYSOP\n", false},  {"JO SYSOP", "JO SYSOPS\n", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(names_equal_as_written(c.a, c.b), c.equal) << c.a << "|" << c.b;
  }
}

// Without a minus the result is -1; with nothing or no number before it, 0. Too large a number is
// held at 99999.
TEST(PeriodOfLine, IsTheNumberBeforeTheFirstMinus) {
  struct Case {
    const char* line;
    int period;
  } cases[] = {{"12-112T\n", 12}, {"7-1\n", 7},   {"-11\n", 0}, {"x-11\n", 0},
               {"3-1-2\n", 3},    {"112T\n", -1}, {"", -1},     {"99999999999-1", 99999}};
  for (const Case& c : cases) EXPECT_EQ(period_of_line(c.line), c.period) << c.line;
}

// Only the marks after the minus count towards the fifteen, so a three-digit period or a line end
// takes none of them.
TEST(IsLineOfPeriod, TakesNoLineOfMoreThanFifteenMarks) {
  EXPECT_TRUE(is_line_of_period("12-111111111111111\n", 12));
  EXPECT_TRUE(is_line_of_period("100-111111111111111", 100));
  EXPECT_FALSE(is_line_of_period("12-1111111111111111\n", 12));
  EXPECT_FALSE(is_line_of_period("12-1\n", 1));
  EXPECT_FALSE(is_line_of_period("12\n", 12));
}

// The name may hold commas itself: of the four in the first line, the first stays in the name. Too
// few commas or an empty field give no record.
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

TEST(ParseTopPickRecord, ShowsAnOlderLinesControlBytesAsBlanks) {
  // The literal is split because E is a hex digit: joined, the escape would run on into EVE.
  const auto record = parse_top_pick_record(
      "\x1b[2J\x07"
      "EVE\xff,4,9,75\n");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->name, " [2J EVE\xff");
  EXPECT_EQ(record->period, "4");
}

}  // namespace
}  // namespace qpool
