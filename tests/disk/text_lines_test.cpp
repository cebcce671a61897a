/*
 * Runs TextLines over awkward inputs beside TextFile, which serves as the reference, and wants the
 * same lines from both; a second test pins what leading_decimal gives for signs, blanks and
 * numbers too large.
 */
#include "disk/text_lines.hpp"
#include "text/decimal.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "disk/text_file.hpp"
#include "support/temp_dir.hpp"

namespace qpool::disk {
namespace {

using test::TempDir;

TEST(TextLines, GivesTheLinesTextFileGives) {
  // The explicit length keeps the five bytes A, NUL, B, CR, LF, since a plain literal would end at
  // the NUL.
  const std::string inputs[] = {
      "A\r\nB\r\n",
      "A\nB",
      "A\rB\r\n",
      "A\r",
      "A\r\r\nB",
      "A\r\n\x1a"
      "B\r\n",
      "A\r\x1a",
      "",
      "\r\n\r\n",
      std::string("A\0B\r\n", 5),
      "\n",
  };
  TempDir dir;
  for (const std::string& input : inputs) {
    dir.write("f", input);
    auto text_file = TextFile::open(dir.path / "f");
    auto lines = TextLines::open(dir.path / "f");
    ASSERT_TRUE(text_file && lines);
    // The end is compared as well: the loop stops only after both readers gave an empty result in
    // the same round.
    for (;;) {
      const auto expected = text_file->read_line(std::numeric_limits<std::size_t>::max());
      const auto got = lines->read_line();
      ASSERT_EQ(got, expected) << testing::PrintToString(input);
      if (!expected) break;
    }
  }
}

TEST(LeadingDecimal, TakesTheDigitsAtTheStartOnly) {
  EXPECT_EQ(text::leading_decimal("04"), 4);
  EXPECT_EQ(text::leading_decimal("3x"), 3);
  EXPECT_EQ(text::leading_decimal("-3"), 0);
  EXPECT_EQ(text::leading_decimal(" 7"), 0);
  EXPECT_EQ(text::leading_decimal("abc"), 0);
  EXPECT_EQ(text::leading_decimal(""), 0);
  EXPECT_EQ(text::leading_decimal("99999999999999999999"), 99999);  // held, never overflowed
}

}  // namespace
}  // namespace qpool::disk
