#include "play/screen_parts.hpp"

#include <gtest/gtest.h>

namespace qpool {
namespace {

TEST(MarkAt, ReadsTheMarksAfterTheMinusSign) {
  EXPECT_EQ(mark_at("12-1T2\n", 1), '1');
  EXPECT_EQ(mark_at("12-1T2\n", 3), '2');
  EXPECT_EQ(mark_at("12-1T2\n", 4), ' ');  // the line end is no mark
  EXPECT_EQ(mark_at("12-1T2", 9), ' ');
  EXPECT_EQ(mark_at("", 1), ' ');
  EXPECT_EQ(mark_at("121", 1), ' ');  // no minus sign, no marks
  EXPECT_EQ(mark_at("5-1\x1b", 2), ' ');
}

TEST(PeriodLine, IsBuiltOverWhatItHeld) {
  std::string line = "5-12T\n";
  std::int16_t at = start_period_line(line, 5);
  write_mark(line, at, '2');
  EXPECT_EQ(line, "5-22T\n");
  std::string fresh;
  at = start_period_line(fresh, 12);
  write_mark(fresh, at++, 'T');
  finish_line(fresh, at, '1');
  EXPECT_EQ(fresh, "12-T1\n");
  std::string longer = "5-1212\n";
  finish_line(longer, 3, '2');
  EXPECT_EQ(longer, "5-12\n");
}

}  // namespace
}  // namespace qpool
