/*
 * Checks how top pick records are read one by one from a file in the test's pool folder. Each test
 * writes the bytes, opens TopPickRecords with the rule for where the listing ends, and calls
 * next() until it gives nothing. Most checks compare just the names, gathered by the fixture's
 * helper.
 */
#include "pool/top_pick_file.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pool_fixture.hpp"

namespace qpool {
namespace {

using test::PoolTest;

class TopPickFileTest : public PoolTest {
 protected:
  // The names of the records a listing reads, in file order.
  std::vector<std::string> names(TopPickEnd end) {
    std::optional<TopPickRecords> records = TopPickRecords::open(s, FileError::TOP_SCORE, end);
    EXPECT_TRUE(records);
    std::vector<std::string> out;
    // If the open failed, the test is already marked as failed; the condition then skips the loop,
    // so the empty optional is not dereferenced.
    while (records) {
      const std::optional<TopPickRecord> record = records->next();
      if (!record) break;
      out.push_back(record->name);
    }
    return out;
  }
};

TEST_F(TopPickFileTest, WithoutTheFileThereIsNothingToOpen) {
  EXPECT_FALSE(has_top_pick_file(s));
  EXPECT_FALSE(TopPickRecords::open(s, FileError::TOP_SCORE, TopPickEnd::FILE_END));
  // The file is found whatever the case of its name, by the check and by the open alike.
  dir.write("Top_Pick.Fil", "AL,1,2,100\r\n");
  EXPECT_TRUE(has_top_pick_file(s));
  EXPECT_EQ(names(TopPickEnd::FILE_END), std::vector<std::string>{"AL"});
}

TEST_F(TopPickFileTest, OnlyTheTopPicksListingStopsAtABlankLine) {
  // The line without commas is passed over under both rules. The blank line ends the first listing
  // after AL; the second goes on to BO and to CY, whose line has no line end.
  dir.write("top_pick.fil", "AL,1,2,100\r\nNOT A RECORD\r\n\r\nBO,2,1,50\r\nCY,2,1,50");
  EXPECT_EQ(names(TopPickEnd::BLANK_LINE), std::vector<std::string>{"AL"});
  EXPECT_EQ(names(TopPickEnd::FILE_END), (std::vector<std::string>{"AL", "BO", "CY"}));
}

// A record is read whole however many buffers it takes; past 255 characters the rest of its line
// is dropped, which here cuts the last field short.
TEST_F(TopPickFileTest, ALongLineIsOneRecordCutAt255Characters) {
  // With its fields the first line has 208 characters and fits. The second has 249 + 7 = 256, one
  // too many, so its percent of 50 is read as 5, and the next record has to be AL, not the dropped
  // rest.
  const std::string name200(200, 'N'), name249(249, 'L');
  dir.write("top_pick.fil", name200 + ",1,2,100\r\n" + name249 + ",1,2,50\r\nAL,1,2,100\r\n");
  std::optional<TopPickRecords> records =
      TopPickRecords::open(s, FileError::TOP_SCORE, TopPickEnd::FILE_END);
  ASSERT_TRUE(records);
  std::optional<TopPickRecord> record = records->next();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->name, name200);
  EXPECT_EQ(record->percent, "100");
  record = records->next();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->name, name249);
  EXPECT_EQ(record->percent, "5");
  record = records->next();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->name, "AL");
  EXPECT_FALSE(records->next());
}

}  // namespace
}  // namespace qpool
