#include "text/letter_case.hpp"

#include <gtest/gtest.h>

#include <string>

namespace qpool::text {
namespace {

// Only a to z have another case: code-page bytes (a CP437 e-acute is 82h, in Latin-1 it is E9h)
// stay as they are, so a name or key reads the same in every locale the sysop's terminal runs in.
TEST(LetterCase, OnlyTheLettersAToZChangeCase) {
  struct Case {
    std::string text, upper, lower;
  } cases[] = {
      {"Port:F:1", "PORT:F:1", "port:f:1"},
      {"jo smith 42", "JO SMITH 42", "jo smith 42"},
      {"\x82\xe9\x90\xc9z@[`{", "\x82\xe9\x90\xc9Z@[`{", "\x82\xe9\x90\xc9z@[`{"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(upper_cased(c.text), c.upper) << c.text;
    EXPECT_EQ(lower_cased(c.text), c.lower) << c.text;
  }
}

TEST(LetterCase, TextsAreEqualWithoutCaseOnlyWhenTheirOtherBytesMatch) {
  struct Case {
    const char *a, *b;
    bool equal;
  } cases[] = {
      {"TOP_PICK.FIL", "top_pick.fil", true},
      {"3.USR", "3.usr", true},
      {"3.usr", "3.usr ", false},
      {"\xe9", "\xc9", false},
      {"@", "`", false},
      {"", "", true},
  };
  for (const Case& c : cases) EXPECT_EQ(equal_without_case(c.a, c.b), c.equal) << c.a;
}

}  // namespace
}  // namespace qpool::text
