/*
 * Checks the text form of the update journal both ways: what journal_text writes, parse_journal
 * reads back as an equal journal, and a text that is damaged or cut short gives no journal at all,
 * not the part that could be read.
 */
#include "pool/update_journal.hpp"

#include <gtest/gtest.h>

namespace qpool {
namespace {

using File = UpdateJournal::File;

// A BYTES entry gives its length, so its content may look like journal lines without being taken
// for them. The explicit 24 keeps the NUL and the byte after it in the string.
TEST(UpdateJournal, ReadsBackWhatItWrites) {
  const UpdateJournal journals[] = {
      {4, {{"top_pick.fil", File::Was::LENGTH, 1234, {}}, {"win.fil", File::Was::LENGTH, 0, {}}}},
      {99, {{"top_pick.fil", File::Was::ABSENT, 0, {}}, {"win.fil", File::Was::ABSENT, 0, {}}}},
      // bytes of any kind, line ends and the journal's own words among them
      {1, {{"win.fil", File::Was::BYTES, 0, std::string("3-11\n\r\nwin.fil ABSENT\n\0\x1a", 24)}}},
      {7, {{"win.fil", File::Was::BYTES, 0, ""}}},
      {2, {}},
  };
  for (const UpdateJournal& journal : journals) {
    const auto read = parse_journal(journal_text(journal));
    ASSERT_TRUE(read) << journal_text(journal);
    EXPECT_EQ(*read, journal) << journal_text(journal);
  }
}

TEST(UpdateJournal, TakesNothingThatIsNotAWholeJournal) {
  // BYTES 9 is followed by only 6 bytes, so the entry is refused. A missing last line end or an
  // extra blank line is refused as well.
  const std::string_view texts[] = {
      "",
      "QPOOL UPDATE JOURNAL\n",
      "QPOOL UPDATE JOURNAL\nPERIOD x\n",
      "QPOOL UPDATE JOURNAL\nPERIOD 4",
      "SOMETHING ELSE\nPERIOD 4\n",
      "QPOOL UPDATE JOURNAL\nPERIOD 4\n../pool.cfg LENGTH 0\n",  // only the update's two files
      "QPOOL UPDATE JOURNAL\nPERIOD 4\nwin.fil LENGTH\n",
      "QPOOL UPDATE JOURNAL\nPERIOD 4\nwin.fil LENGTH -1\n",
      "QPOOL UPDATE JOURNAL\nPERIOD 4\nwin.fil LENGTH 12x\n",
      "QPOOL UPDATE JOURNAL\nPERIOD 4\nwin.fil GROWN 12\n",
      "QPOOL UPDATE JOURNAL\nPERIOD 4\nwin.fil BYTES 9\n3-11\r\n",  // cut short
      "QPOOL UPDATE JOURNAL\nPERIOD 4\nwin.fil LENGTH 6\n\n",
  };
  for (std::string_view text : texts) EXPECT_FALSE(parse_journal(text)) << text;
}

}  // namespace
}  // namespace qpool
