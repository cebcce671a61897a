/*
 * Runs REVIEW_PERIOD against a simulated caller and checks the screen that caller ends up with.
 * The fixture puts the pool in period 5 with four periods of results behind it, so a test only has
 * to queue keys, run the review and replay the sent bytes through a terminal. Keys go in before
 * the run, because the review reads them from the line as it goes. Where a screen matters before
 * the key that dismisses it, type_at keeps the bytes received up to that moment.
 */
#include "play/review.hpp"

#include "play/play_fixture.hpp"

namespace qpool::test {
namespace {

class ReviewTest : public PlayTest {
 protected:
  ReviewTest() {
    pool('U', 5);
    schedule(3, "Week of September 27", {"RAMS,BEARS", "COLTS,JETS"});
    schedule(4, "Week of October 4",
             {"RAMS,BEARS", "COLTS,JETS", "EAGLES,GIANTS", "LIONS,PACKERS"});
    write("WIN.FIL", "1-1\n2-2\n3-21\n4-12UT\n");
    player(0, "JO SMITH", {"3-21", "4-112T", "5-12"}, true);
  }
  // The screen the review leaves once it has run with `keys`.
  std::unique_ptr<VtermScreen> review(std::string_view keys) {
    // The keys must carry the review to its end: if it still waits for one, run() reports a
    // failure and returns -2 instead of kReturned.
    type(keys);
    EXPECT_EQ(run([&] { REVIEW_PERIOD(s); }), kReturned);
    return screen();
  }
  int prompts() const {
    int count = 0;
    // The search resumes one character past the last match; without the ++at it would find the
    // same prompt forever.
    for (std::size_t at = 0;
         (at = line->sent.find("Enter the period to review: ", at)) != std::string::npos; ++at)
      ++count;
    return count;
  }
};

TEST_F(ReviewTest, ShowsRightWrongAndUnknownResults) {
  // The reference is empty until the simulated clock reaches 1000 ms during the run, so it may be
  // read only after run() returns.
  const std::string& listed = type_at(1000, " ");
  type("4\r");
  EXPECT_EQ(run([&] { REVIEW_PERIOD(s); }), kReturned);
  const auto screen = screen_of(listed);
  EXPECT_TRUE(screen->matches_file(expected("review.screen")));
  EXPECT_EQ(screen->cursor(), std::make_pair(24, 80));
}

// A folder that kept an earlier season's WIN.FIL lines before this season's: the review shows
// this season's, the period's last line.
TEST_F(ReviewTest, ShowsThisSeasonsResultsAfterAnEarlierSeasonsLines) {
  // Both seasons have a line for period 4. The expected screen is the one used above, so judging
  // by 4-2211 would show other results and fail.
  write("WIN.FIL", "1-2\n2-1\n3-12\n4-2211\n1-1\n2-2\n3-21\n4-12UT\n");
  const std::string& listed = type_at(1000, " ");
  type("4\r");
  EXPECT_EQ(run([&] { REVIEW_PERIOD(s); }), kReturned);
  EXPECT_TRUE(screen_of(listed)->matches_file(expected("review.screen")));
}

TEST_F(ReviewTest, ThePromptNamesTheOldestAndNewestPeriods) {
  // Nothing is typed before 1000 ms, so the snapshot holds the prompt with an empty entry.
  const std::string& asked = type_at(1000, "4\r ");
  EXPECT_EQ(run([&] { REVIEW_PERIOD(s); }), kReturned);
  const auto screen = screen_of(asked);
  EXPECT_EQ(screen->row_text(9), "                           Oldest review period: 1");
  EXPECT_EQ(screen->row_text(10), "                           Newest review period: 4");
  EXPECT_EQ(screen->cell(10, 50).fg, 10);
  EXPECT_EQ(screen->row_text(13), "                         Enter the period to review:");
  // Positions count from 1: 25 blanks, 27 characters of prompt and its trailing space leave the
  // cursor in column 54.
  EXPECT_EQ(screen->cursor(), std::make_pair(13, 54));
}

struct EntryCase {
  const char* keys;
  int row;
  const char* shown;  // the text on that row once the review is done
  // How often the prompt was sent in the whole session; 2 means an entry was refused and asked for
  // again.
  int prompts;
};

class ReviewEntries : public ReviewTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(ReviewEntries, LeadWhereTheyShould) {
  const EntryCase& c = GetParam();
  const auto screen = review(c.keys);
  EXPECT_EQ(screen->row_text(c.row), c.shown) << c.keys;
  EXPECT_EQ(prompts(), c.prompts) << c.keys;
}

constexpr const char* kEntryError = "                                  Entry Error!";
constexpr const char* kNotYet = "                  You cannot review current or future periods!";
constexpr const char* kPeriod4 = "                                    PERIOD 4";
constexpr const char* kPeriod3 = "                                    PERIOD 3";

// Entries that end in a notice need no further key, while those that reach a listing end in a
// space to dismiss it. Four digits or a single blank bring the prompt again, but a bare Enter does
// not. Test names come from the index, so inserting a case renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Table, ReviewEntries,
    ::testing::Values(EntryCase{"0\r", 12, kEntryError, 1}, EntryCase{"-3\r", 12, kEntryError, 1},
                      EntryCase{"abc\r", 12, kEntryError, 1}, EntryCase{"  \r", 12, kEntryError, 1},
                      EntryCase{"04\r ", 4, kPeriod4, 1}, EntryCase{"3x\r ", 4, kPeriod3, 1},
                      EntryCase{"5\r", 12, kNotYet, 1}, EntryCase{"6\r", 12, kNotYet, 1},
                      EntryCase{"999\r", 12, kNotYet, 1}, EntryCase{"1234\r4\r ", 4, kPeriod4, 2},
                      EntryCase{" \r4\r ", 4, kPeriod4, 2}, EntryCase{"\r\r4\r ", 4, kPeriod4, 1}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(ReviewTest, NoticesHoldFourSecondsInTheirColour) {
  const auto screen = review("0\r");
  EXPECT_EQ(screen->cell(12, 35).fg, 12);
  EXPECT_EQ(screen->cursor(), std::make_pair(24, 80));
  EXPECT_EQ(now_ms() >= 4000, true);
}

// Reviewing another period leaves the caller's own picks of this one as they were, whether left
// part way or confirmed.
TEST_F(ReviewTest, GivesBackTheCallersPicks) {
  struct Case {
    std::string pick_line;
    char has_picks;
    std::string keys;
  };
  // The first line is left part way, without a line end and with has_picks 'N'; the second is
  // complete. Both runs share one session.
  const Case cases[] = {{"5-2", 'N', "3\r "}, {"5-21\n", 'Y', "4\r "}};
  for (const Case& c : cases) {
    s.player.pick_line = c.pick_line;
    s.player.has_picks = c.has_picks;
    review(c.keys);
    EXPECT_EQ(s.player.pick_line, c.pick_line);
    EXPECT_EQ(s.player.has_picks, c.has_picks) << c.pick_line;
    EXPECT_EQ(s.config.current_period, 5) << c.pick_line;
  }
}

TEST_F(ReviewTest, ACallerWithoutPicksSeesBlanksInRed) {
  s.player = PlayerState{};  // no player file
  const auto screen = review("4\r ");
  // Rows 7 to 10 are the four games of period 4; column 61 holds the pick and column 69 the
  // result.
  for (int row = 7; row <= 10; ++row) {
    EXPECT_EQ(screen->cell(row, 61).text, " ");
    EXPECT_EQ(screen->cell(row, 61).fg, 12);
  }
  EXPECT_EQ(screen->cell(7, 69).text, "1");
}

// WIN.FIL can lack the period only after a hand edit: the picks are shown without judging them.
TEST_F(ReviewTest, APeriodWithoutResultsSaysSo) {
  write("WIN.FIL", "1-1\n2-2\n3-21\n");
  // Period 4 is still accepted although WIN.FIL stops at 3, so the range offered does not depend
  // on that file.
  const auto screen = review("4\r ");
  EXPECT_EQ(screen->row_text(22), "                    No results are on file for this period.");
  EXPECT_EQ(screen->cell(7, 61).text, "1");
  EXPECT_EQ(screen->cell(7, 61).fg, 14);
  EXPECT_EQ(screen->cell(7, 69).text, " ");
  EXPECT_EQ(screen->row_text(23).substr(18), "< Press Any Key To Return To The Main Menu >");
}

TEST_F(ReviewTest, InTheFirstPeriodThereIsNothingToReview) {
  pool('U', 1);
  // No keys are queued, so the review must return without reading one.
  const auto screen = review("");
  EXPECT_EQ(screen->row_text(11), "                            The current period is 1.");
  EXPECT_EQ(screen->row_text(13), "                     There is no previous period to review!");
  EXPECT_EQ(screen->cell(13, 22).fg, 12);
  EXPECT_EQ(screen->cell(11, 29).fg, 9);
}

}  // namespace
}  // namespace qpool::test
