/*
 * Checks how DOS text is split into lines under different LineRules. The table test sends bytes
 * through decode, which applies dos_text once and then calls next_line until it returns nothing.
 * The later tests call next_line directly, sharing one position between calls, so each result
 * depends on the calls before it.
 */
#include "text/dos_lines.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace qpool::text {
namespace {

using namespace std::string_literals;

using Lines = std::vector<std::pair<std::string, bool>>;  // text, ended by a line end

// next_line moves `at` forward itself, so the loop ends only when no line is left. The flag is
// false for a piece split off at the width as well as for a last line without a line end.
Lines decode(std::string_view bytes, const LineRules& rules) {
  const std::string_view text = dos_text(bytes);
  Lines lines;
  std::size_t at = 0;
  while (const auto line = next_line(text, at, rules)) lines.emplace_back(line->text, line->ended);
  return lines;
}

constexpr LineRules kWhole{};
constexpr LineRules kDropFile{.drop_final_cr = true, .nul_ends_line = true};
constexpr LineRules kCut3{.long_line = LongLine::CUT, .width = 3};
constexpr LineRules kCarry3{.long_line = LongLine::CARRY, .width = 3};

TEST(DosLines, EachKindOfFileGetsItsOwnRules) {
  struct Case {
    const char* what;
    std::string bytes;
    LineRules rules;
    Lines lines;
  };
  // The 1Ah literal is split before the B because a hex escape takes every hex digit that follows,
  // so \x1AB would be read as one escape. Cases with a NUL inside need the s suffix, or the string
  // would stop at that NUL.
  const Case cases[] = {
      {"CR LF ends a line", "A\r\nB\r\n", kWhole, {{"A", true}, {"B", true}}},
      {"a bare LF too", "A\nB", kWhole, {{"A", true}, {"B", false}}},
      {"a lone CR is a character", "A\rB\r\n", kWhole, {{"A\rB", true}}},
      {"the CR of CR CR LF stays", "A\r\r\nB", kWhole, {{"A\r", true}, {"B", false}}},
      {"a last CR stays", "A\r", kWhole, {{"A\r", false}}},
      {"1Ah ends the text",
       "A\r\n\x1A"
       "B\r\n",
       kWhole,
       {{"A", true}}},
      {"1Ah inside a line", "AB\x1A\r\nC", kWhole, {{"AB", false}}},
      {"blank lines count", "\r\n\n", kWhole, {{"", true}, {"", true}}},
      {"an empty text has no line", "", kWhole, {}},
      {"NUL is a character", "A\0B\r\n"s, kWhole, {{"A\0B"s, true}}},
      {"a long line is whole",
       std::string(300, 'x') + "\n",
       kWhole,
       {{std::string(300, 'x'), true}}},
      {"drop file: a last CR goes", "A\r\nB\r", kDropFile, {{"A", true}, {"B", false}}},
      {"drop file: a CR alone is no line", "\r", kDropFile, {}},
      {"drop file: nor after a line", "A\r\n\r", kDropFile, {{"A", true}}},
      {"drop file: a line ends at NUL", "A\0B\r\nC"s, kDropFile, {{"A", true}, {"C", false}}},
      {"cut: the rest is passed over", "ABCDE\r\nF\r\n", kCut3, {{"ABC", true}, {"F", true}}},
      {"cut: a line of the width is whole", "ABC\r\nD", kCut3, {{"ABC", true}, {"D", false}}},
      {"cut: a last long line", "ABCD", kCut3, {{"ABC", false}}},
      {"carry: the rest is the next line",
       "ABCDEFG\r\nH",
       kCarry3,
       {{"ABC", false}, {"DEF", false}, {"G", true}, {"H", false}}},
      {"carry: a line of the width is whole", "ABC\r\nD", kCarry3, {{"ABC", true}, {"D", false}}},
      {"carry: the rest may be its line end alone",
       "ABCD\r\n",
       kCarry3,
       {{"ABC", false}, {"D", true}}},
      {"carry: a lone CR counts as a character",
       "AB\rCD\n",
       kCarry3,
       {{"AB\r", false}, {"CD", true}}},
  };
  for (const Case& c : cases) EXPECT_EQ(decode(c.bytes, c.rules), c.lines) << c.what;
}

// GAME.CFG reads its path line whole and every other line cut: rules may change from line to line.
TEST(DosLines, EachLineMayHaveRulesOfItsOwn) {
  const std::string bytes = "TITLE\r\n" + std::string(120, 'p') + "\r\nBBS NAME\r\n";
  std::size_t at = 0;
  // Only "TI" is returned, yet the position moves past the whole of "TITLE" and its CR LF;
  // otherwise the next call would start at "TLE".
  EXPECT_EQ(next_line(bytes, at, LineRules{.long_line = LongLine::CUT, .width = 2})->text, "TI");
  EXPECT_EQ(next_line(bytes, at, kWhole)->text, std::string(120, 'p'));
  EXPECT_EQ(next_line(bytes, at, LineRules{.long_line = LongLine::CUT, .width = 3})->text, "BBS");
  // The CR LF after "BBS NAME" closes that line and does not open an empty one after it.
  EXPECT_FALSE(next_line(bytes, at, kWhole).has_value());
}

// A carried line is looked at piece by piece: a line of megabytes costs no more than its length.
TEST(DosLines, AHugeCarriedLineIsReadInPieces) {
  const std::string bytes(8u << 20, 'x');
  const LineRules rules{.long_line = LongLine::CARRY, .width = 80};
  std::size_t at = 0;
  std::size_t pieces = 0;
  while (next_line(bytes, at, rules)) ++pieces;
  // 8388608 bytes make 104857 full pieces of 80 and a last one of 48, hence the 1 added; a size
  // divisible by 80 would not need it.
  EXPECT_EQ(pieces, bytes.size() / 80 + 1);
}

}  // namespace
}  // namespace qpool::text
