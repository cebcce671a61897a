/*
 * Checks how a caller is matched to a numbered player file and how the current period's line is
 * read from that file and from WIN.FIL. IS_PLAYER_NEW goes through the numbers from 0, then leaves
 * the file name, the new-or-known flag and the picks in s.player. GET_PICK builds on that name and
 * flag, so tests that call it directly set them first. GET_WIN needs only the current period and
 * fills s.result_line.
 */
#include <gtest/gtest.h>

#include "pool_fixture.hpp"

namespace qpool {
namespace {

using test::exit_code_of;
using test::PoolTest;

class PlayerRead : public PoolTest {
 protected:
  void player(int n, const std::string& text) { dir.write(std::to_string(n) + ".usr", text); }
};

// Files 0 to 4 belong to others, so OLDUSER is the first free name, 5.usr, the one a later save
// would use.
TEST_F(PlayerRead, ANewCallerGetsTheFirstNumberWithoutAFile) {
  for (int n = 0; n < 5; ++n) player(n, "P" + std::to_string(n) + "\r\n");
  caller("NEW ONE");
  IS_PLAYER_NEW(s);
  EXPECT_EQ(s.player.OLDUSER, "5.usr");
  EXPECT_EQ(s.player.player_is_new, 'Y');
  EXPECT_EQ(s.player.has_picks, 'N');
}

// The search ends at the first missing number: with 2.usr absent, 3.usr is not reached although it
// holds the caller's name.
TEST_F(PlayerRead, FilesBeyondAGapAreNeverSeen) {
  player(0, "A\r\n");
  player(1, "B\r\n");
  player(3, "SMITH JO\r\n4-12\r\n");
  caller("SMITH JO");
  IS_PLAYER_NEW(s);
  EXPECT_EQ(s.player.OLDUSER, "2.usr");
  EXPECT_EQ(s.player.player_is_new, 'Y');
}

TEST_F(PlayerRead, AKnownCallerIsFoundByNameAndGetsThePeriodsPicks) {
  struct Case {
    const char* caller;
    char is_new;
  } cases[] = {{"smith jo", 'N'}, {"SMITH JO  ", 'N'}, {"SMITH", 'Y'}, {"SMITH JOE", 'Y'}};
  player(0, "A\r\n");
  player(1, "SMITH JO\r\n3-1T\r\n4-21\r\n");
  s.config.current_period = 4;
  for (const Case& c : cases) {
    // A fresh state for each caller keeps the last one's file name and picks from passing the
    // checks below.
    s.player = PlayerState{};
    caller(c.caller);
    IS_PLAYER_NEW(s);
    EXPECT_EQ(s.player.player_is_new, c.is_new) << c.caller;
    EXPECT_EQ(s.player.OLDUSER, c.is_new == 'N' ? "1.usr" : "2.usr");
    EXPECT_EQ(s.player.pick_line, c.is_new == 'N' ? "4-21\n" : "");
  }
}

// OLDUSER holds the lower-case name even where the file on disk is spelled 1.Usr.
TEST_F(PlayerRead, PlayerFilesAreFoundInAnyCase) {
  dir.write("0.USR", "A\r\n");
  dir.write("1.Usr", "B\r\n2-1\r\n");
  caller("B");
  s.config.current_period = 2;
  IS_PLAYER_NEW(s);
  EXPECT_EQ(s.player.OLDUSER, "1.usr");
  EXPECT_EQ(s.player.has_picks, 'Y');
  EXPECT_EQ(s.player.pick_line, "2-1\n");
}

TEST_F(PlayerRead, GetPickStopsAtABlankLineAndTakesTheFirstLineOfThePeriod) {
  struct Case {
    std::string file;
    std::string pick_line;
  } cases[] = {
      {"ME\r\n1-11\r\n2-T2\r\n", "2-T2\n"},
      {"ME\r\n2-11\r\n2-22\r\n", "2-11\n"},
      {"ME\r\n1-11\r\n\r\n2-22\r\n", ""},
      {"ME\r\n2-12", "2-12"},
      {"ME\r\n12-11\r\n", ""},
      {"ME\r\n2-11111111111111111\r\n", ""},
      {"ME\r\n" + std::string(1 << 20, 'x') + "\r\n2-1\r\n", "2-1\n"},
  };
  s.config.current_period = 2;
  s.player.player_is_new = 'N';
  s.player.OLDUSER = "0.usr";
  for (const Case& c : cases) {
    player(0, c.file);
    s.player.pick_line = "junk";
    GET_PICK(s);
    EXPECT_EQ(s.player.pick_line, c.pick_line);
    EXPECT_EQ(s.player.has_picks, c.pick_line.empty() ? 'N' : 'Y');
  }
}

// No player file is laid here, so the old picks must be emptied without one being read.
TEST_F(PlayerRead, GetPickForANewCallerEmptiesThePicks) {
  s.player.pick_line = "3-12\n";
  s.player.has_picks = 'Y';
  GET_PICK(s);
  EXPECT_EQ(s.player.pick_line, "");
  EXPECT_EQ(s.player.has_picks, 'N');
}

// The dangling link makes 0.usr a name that exists but cannot be opened, which is error 5 and not
// the gap that ends the search. A known caller's missing file is error 7.
TEST_F(PlayerRead, UnreadableFilesAreFileErrors5And7) {
  std::filesystem::create_symlink(dir.path / "nowhere", dir.path / "0.usr");
  EXPECT_EQ(exit_code_of([&] { IS_PLAYER_NEW(s); }), 1);
  EXPECT_EQ(error_code_written(), 5);
  s.player.player_is_new = 'N';
  s.player.OLDUSER = "7.usr";
  EXPECT_EQ(exit_code_of([&] { GET_PICK(s); }), 1);
  EXPECT_EQ(error_code_written(), 7);
}

// Unlike GET_PICK, a later line of the period wins: 2-11 then 2-22 gives 2-22. A blank line still
// ends the reading. The explicit length of 10 keeps the bytes after the NUL in the garbage case.
TEST_F(PlayerRead, GetWinTakesTheLastLineOfThePeriod) {
  struct Case {
    std::string file;
    std::string result_line;
  } cases[] = {{"1-1U\r\n2-T2\r\n", "2-T2\n"},
               {"2-11\r\n2-22\r\n", "2-22\n"},
               {"1-11\r\n", ""},
               {"1-11\r\n\r\n2-22\r\n", ""},
               {"1-11\r\n2-TT", "2-TT"},
               {std::string("\x01\xff\x00garbage", 10), ""}};
  s.config.current_period = 2;
  for (const Case& c : cases) {
    dir.write("WIN.FIL", c.file);
    s.result_line = "junk";
    GET_WIN(s);
    EXPECT_EQ(s.result_line, c.result_line);
  }
}

// An absent WIN.FIL ends the run, whereas one without the period's line just gives an empty
// result.
TEST_F(PlayerRead, AMissingWinFilIsFileError8) {
  EXPECT_EQ(exit_code_of([&] { GET_WIN(s); }), 1);
  EXPECT_EQ(error_code_written(), 8);
}

}  // namespace
}  // namespace qpool
