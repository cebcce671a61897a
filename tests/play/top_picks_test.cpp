/*
 * Shows the Top Picks list from TOP_PICK.FIL, whose records hold a name, a period, the number
 * right and the percentage. TOP_SCORE sends sixteen records a page, waits for a key after each
 * page and then returns to the menu. A missing file gives a short notice instead, and one that
 * cannot be read ends the program through the file error. The tests write the file, run the list
 * with the keys waiting or timed, and read the screen back.
 */
#include "play/top_picks.hpp"

#include <fstream>

#include "play/play_fixture.hpp"
#include "pool/file_error.hpp"

namespace qpool::test {
namespace {

class TopPicksTest : public PlayTest {
 protected:
  TopPicksTest() { pool('U', 9); }
  // `count` records of periods 1, 2, ... with the player names PLAYER 1, PLAYER 2, ...
  void records(int count) {
    std::string text;
    // Two records share a period, and the number right runs from 1 to 13. Record 17 is period 9
    // with 5 right, and 500 / 13 gives 38 percent.
    for (int i = 1; i <= count; ++i)
      text += "PLAYER " + std::to_string(i) + "," + std::to_string((i + 1) / 2) + "," +
              std::to_string(i % 13 + 1) + "," + std::to_string((i % 13 + 1) * 100 / 13) + "\n";
    write("TOP_PICK.FIL", text);
  }
  // The keys must be in the line before the run. An empty string suits a path that ends without a
  // key.
  std::unique_ptr<VtermScreen> list(std::string_view keys) {
    type(keys);
    EXPECT_EQ(run([&] { TOP_SCORE(s); }), kReturned);
    return screen();
  }
};

struct RecordsCase {
  int records;
  const char* second_page;  // the expected screen after the first page's key
};

class TopPicksPages : public TopPicksTest, public ::testing::WithParamInterface<RecordsCase> {};

// Sixteen records fill the first page; the second lists the seventeenth, or only pauses again.
TEST_P(TopPicksPages, TheFirstPageHoldsSixteenRecordsAndTheRestFollow) {
  records(GetParam().records);
  // The first blank leaves page one and the second leaves page two. Each copy is taken before its
  // blank is typed, so it holds the page the key answers. With 16 records page one is already
  // full, and page one looks the same as with 17.
  const std::string& first = type_at(1000, " ");
  const std::string& second = type_at(2000, " ");
  EXPECT_EQ(run([&] { TOP_SCORE(s); }), kReturned);
  const auto page1 = screen_of(first);
  EXPECT_TRUE(page1->matches_file(expected("top_picks_page1.screen")));
  EXPECT_EQ(page1->cursor(), std::make_pair(24, 80));
  EXPECT_TRUE(screen_of(second)->matches_file(expected(GetParam().second_page)));
}

INSTANTIATE_TEST_SUITE_P(SeventeenAndSixteen, TopPicksPages,
                         ::testing::Values(RecordsCase{17, "top_picks_17_page2.screen"},
                                           RecordsCase{16, "top_picks_16_page2.screen"}),
                         [](const auto& info) {
                           return std::to_string(info.param.records) + "Records";
                         });

// An empty file is not a missing one: the heading and the prompt are shown, and the first record
// row, row 5, stays blank.
TEST_F(TopPicksTest, AnEmptyFileShowsTheHeadingAndTheReturnPrompt) {
  write("TOP_PICK.FIL", "");
  const auto screen = list(" ");
  EXPECT_EQ(screen->row_text(2), "                         QUORVANDALE FOOTBALL TOP PICKS");
  EXPECT_EQ(screen->row_text(5), "");
  EXPECT_EQ(screen->row_text(23), "                  < Press Any Key To Return To The Main Menu >");
}

TEST_F(TopPicksTest, WithoutTheFileThereAreNoTopPicksYet) {
  const auto screen = list("");
  EXPECT_EQ(screen->row_text(11), "                           There are no Top Picks yet!");
  EXPECT_EQ(screen->cell(11, 28).fg, 9);
  // The notice holds for exactly five seconds and asks for no key.
  EXPECT_EQ(now_ms(), 5000u);
}

// The name column is 35 wide, so a name of 35 leaves no blank before the period. The period and
// the number right take 12 columns each. In the second record the margin of 8, two such columns
// and "100%" leave 79 - 36 = 43 columns for the name of 50.
TEST_F(TopPicksTest, LongNamesAreFollowedByThePeriodDirectly) {
  const std::string name35(35, 'N');
  const std::string name50(50, 'L');
  write("TOP_PICK.FIL", name35 + ",3,10,66\n" + name50 + ",12,15,100\n");
  const auto screen = list(" ");
  EXPECT_EQ(screen->row_text(5), "        " + name35 + "3           10          66%");
  // A name that would push the row past column 79 is cut short instead.
  EXPECT_EQ(screen->row_text(6),
            "        " + name50.substr(0, 43) + "12          15          100%");
  EXPECT_EQ(screen->cell(6, 79).text, "%");
  EXPECT_EQ(screen->cell(6, 79).fg, 15);
  EXPECT_EQ(screen->cell(6, 78).fg, 11);
}

// Lines that are not records are passed over; a last record without its line end is shown.
TEST_F(TopPicksTest, LinesThatAreNotRecordsArePassedOver) {
  write("TOP_PICK.FIL", "");
  // Written straight to disk so that the last record really lacks its line end. The second line
  // has no commas and the third lacks a field, so AL JONES moves up to row 6.
  std::ofstream(dir() / "TOP_PICK.FIL", std::ios::binary)
      << "JO SMITH,1,3,75\r\nNOT A RECORD\r\nAL,2,3\r\nAL JONES,2,4,100";
  const auto screen = list(" ");
  EXPECT_EQ(screen->row_text(5),
            "        JO SMITH                           1           3           75%");
  EXPECT_EQ(screen->row_text(6),
            "        AL JONES                           2           4           100%");
  EXPECT_EQ(screen->row_text(7), "");
}

TEST_F(TopPicksTest, ControlBytesInARecordShowAsBlanks) {
  // Sent as it is, ESC [2J would clear the caller's screen. The carriage return inside the last
  // field becomes a blank too, so that field reads "75 X".
  write("TOP_PICK.FIL", "JO\x1b[2JSMITH,1,3,75\rX\n");
  const auto screen = list(" ");
  EXPECT_EQ(screen->row_text(5),
            "        JO [2JSMITH                        1           3           75 X%");
}

// A TOP_PICK.FIL that is there but cannot be read is no empty list.
TEST_F(TopPicksTest, ATopPickFilThatCannotBeReadIsFileError3) {
  std::filesystem::create_directory(dir() / "TOP_PICK.FIL");
  EXPECT_EQ(run([&] { TOP_SCORE(s); }), 1);
  EXPECT_EQ(read("error.fil"), std::string(file_error_text(FileError::TOP_SCORE)) + "\r\n");
}

TEST_F(TopPicksTest, ABlankLineEndsTheRecords) {
  // Unlike a line that is no record, a blank one stops the reading, so AL JONES is not listed.
  write("TOP_PICK.FIL", "JO SMITH,1,3,75\n\nAL JONES,2,4,100\n");
  const auto screen = list(" ");
  EXPECT_EQ(screen->row_text(6), "");
}

}  // namespace
}  // namespace qpool::test
