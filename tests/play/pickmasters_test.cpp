/*
 * Checks the list of best pickers built from TOP_PICK.FIL: which records are chosen, how they are
 * split into pages and what happens when the file is missing or unreadable. Each test writes the
 * file, queues the keys that answer the pauses, runs SHOW_PICKMASTERS and compares the resulting
 * screen.
 */
#include "play/pickmasters.hpp"

#include "play/play_fixture.hpp"
#include "pool/file_error.hpp"

namespace qpool::test {
namespace {

class PickmastersTest : public PlayTest {
 protected:
  PickmastersTest() { pool('U', 9); }
  // `ties` records at 93 percent among records of lower percentages.
  void ties(int count) {
    // Every 93 is followed by an 86, and a 38 comes first, so the ties are never adjacent: 11 ties
    // make 23 records, of which 11 may be listed.
    std::string text = "LOW SCORER,1,5,38\n";
    for (int i = 1; i <= count; ++i)
      text += "MASTER " + std::to_string(i) + "," + std::to_string(i) + ",14,93\n" + "RUNNER UP " +
              std::to_string(i) + "," + std::to_string(i) + ",13,86\n";
    write("TOP_PICK.FIL", text);
  }
  // Keys must cover every pause, since they are queued before the run starts.
  std::unique_ptr<VtermScreen> show(std::string_view keys) {
    type(keys);
    EXPECT_EQ(run([&] { SHOW_PICKMASTERS(s); }), kReturned);
    return screen();
  }
};

struct TiesCase {
  int ties;
  const char* second_page;  // the expected screen after the first page's key
};

class PickmastersPages : public PickmastersTest, public ::testing::WithParamInterface<TiesCase> {};

// Ten ties fill the first page; the second page lists the eleventh, or only pauses again.
TEST_P(PickmastersPages, TheFirstPageHoldsTenTiesAndTheRestFollow) {
  ties(GetParam().ties);
  const std::string& first = type_at(1000, " ");
  const std::string& second = type_at(2000, " ");
  EXPECT_EQ(run([&] { SHOW_PICKMASTERS(s); }), kReturned);
  const auto page1 = screen_of(first);
  EXPECT_TRUE(page1->matches_file(expected("pickmasters_page1.screen")));
  EXPECT_EQ(page1->cursor(), std::make_pair(24, 80));
  EXPECT_TRUE(screen_of(second)->matches_file(expected(GetParam().second_page)));
}

// Eleven is the first count that spills over a page of ten; ten is the exact fit.
INSTANTIATE_TEST_SUITE_P(ElevenAndTen, PickmastersPages,
                         ::testing::Values(TiesCase{11, "pickmasters_11_page2.screen"},
                                           TiesCase{10, "pickmasters_10_page2.screen"}),
                         [](const auto& info) { return std::to_string(info.param.ties) + "Ties"; });

TEST_F(PickmastersTest, TheBestPercentageIsListedInFileOrder) {
  // The best value, 90, comes after a lower one and again after another, so the first record
  // cannot decide the list and the ties need not be neighbours.
  write("TOP_PICK.FIL", "AL,1,9,75\nBO,2,9,90\nCY,3,5,60\nDI,4,9,90\n");
  const auto screen = show(" ");
  EXPECT_EQ(screen->row_text(11),
            " BO                                   2             9                90%");
  EXPECT_EQ(screen->row_text(12),
            " DI                                   4             9                90%");
  EXPECT_EQ(screen->row_text(13), "");
  EXPECT_EQ(screen->cell(11, 2).fg, 14);
  EXPECT_EQ(screen->row_text(23), "                         < PRESS ANY KEY TO CONTINUE >");
}

TEST_F(PickmastersTest, RecordsWithTwoCommasAreIgnored) {
  // CY's 99 would beat BO's 60 if its short record counted, leaving BO off the list.
  write("TOP_PICK.FIL", "AL,1,75\nBO,2,9,60\nCY,3,99\n");
  const auto screen = show(" ");
  EXPECT_EQ(screen->row_text(11).substr(0, 3), " BO");
  EXPECT_EQ(screen->row_text(12), "");
}

TEST_F(PickmastersTest, ATopPickFilThatCannotBeReadIsFileError2) {
  // A directory under the file's name exists but cannot be read as a file, which sets this case
  // apart from a missing file.
  std::filesystem::create_directory(dir() / "TOP_PICK.FIL");
  EXPECT_EQ(run([&] { SHOW_PICKMASTERS(s); }), 1);
  EXPECT_EQ(read("error.fil"), std::string(file_error_text(FileError::GET_PICKMASTERS)) + "\r\n");
}

TEST_F(PickmastersTest, WithoutTheFileNothingIsShown) {
  // No key is queued: with no file the screen returns without a pause.
  show("");
  EXPECT_EQ(line->sent, "");
}

}  // namespace
}  // namespace qpool::test
