/*
 * Checks the test terminal itself, since other screen tests rest on it. The first tests feed
 * escape sequences and read back text, cursor, colours and the alternate-screen flag. The
 * `ScreenFile` tests compare one small fixed screen with files they write themselves, covering
 * text, colour sections, broken files and the update mode, which an environment variable turns on.
 */
#include "support/vterm_screen.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "support/temp_dir.hpp"

namespace qpool::test {
namespace {

// The scanner's state must outlast a feed for the split ESC [2J to be recognised. Without the
// added home, "new" would land on row 12, where "more" left the cursor.
TEST(VtermScreen, AWholeScreenClearHomesTheCursorEvenWhenTheSequenceIsSplit) {
  VtermScreen screen;
  screen.feed_cp437("old text\x1b[12;40Hmore");
  screen.feed_cp437("\x1b[");
  screen.feed_cp437("2J");
  screen.feed_cp437("new");
  EXPECT_EQ(screen.row_text(1), "new");
  EXPECT_EQ(screen.row_text(12), "");
  EXPECT_EQ(screen.cursor(), std::make_pair(1, 4));
}

TEST(VtermScreen, OtherClearsLeaveTheCursorWhereItWas) {
  VtermScreen screen;
  // "ab" is written at columns 10 and 11, which leaves the cursor at 12; neither clear has the
  // parameter "2" that triggers the home.
  screen.feed_cp437("\x1b[5;10Hab\x1b[J\x1b[1J");
  EXPECT_EQ(screen.cursor(), std::make_pair(5, 12));
}

TEST(VtermScreen, Cp437BytesShowAsTheirCharactersIncludingThoseInTheC1Range) {
  VtermScreen screen;
  // Byte 9Bh is the one at risk: taken as a C1 control it would start an escape sequence instead
  // of showing ¢.
  screen.feed_cp437("\xC9\xCD\xBB \x81\x9B\x84 \xB0\xDB");
  EXPECT_EQ(screen.row_text(1), "╔═╗ ü¢ä ░█");
  EXPECT_EQ(screen.cell(1, 1).text, "╔");
}

struct ColourCase {
  const char* sequence;
  int fg;
  int bg;
  bool blink;
};

// ANSI red is 1 but PC red is 4, and bold adds 8, hence 12. Code 93 is palette index 11: its
// bright bit 8 plus PC brown 6 gives 14.
TEST(VtermScreen, ColoursReadBackAsThePcNumbersThem) {
  const ColourCase cases[] = {
      {"", 7, 0, false},                  // the terminal's default is light grey on black
      {"\x1b[31m", 4, 0, false},          // red
      {"\x1b[1;31m", 12, 0, false},       // bold red shows light red
      {"\x1b[0;1;33;44m", 14, 1, false},  // yellow on blue
      {"\x1b[0;34;46m", 1, 3, false},     // blue on cyan
      {"\x1b[0;1m", 15, 0, false},        // bold default: white
      {"\x1b[0;93m", 14, 0, false},       // a bright colour of its own
      {"\x1b[0;5;32;41m", 2, 4, true},    // blinking green on red
      {"\x1b[0;35;40;1m", 13, 0, false},  // bold given after the colour
  };
  for (const ColourCase& c : cases) {
    // A new screen for each case, so that no attribute carries over from the case before.
    VtermScreen screen;
    screen.feed_cp437(std::string(c.sequence) + "X");
    const ScreenCell cell = screen.cell(1, 1);
    EXPECT_EQ(cell.text, "X");
    EXPECT_EQ(cell.fg, c.fg) << std::string_view(c.sequence).substr(1);
    EXPECT_EQ(cell.bg, c.bg) << std::string_view(c.sequence).substr(1);
    EXPECT_EQ(cell.blink, c.blink) << std::string_view(c.sequence).substr(1);
  }
}

TEST(VtermScreen, TracksTheAlternateScreen) {
  VtermScreen screen;
  screen.feed_utf8("\x1b[?1049h");
  EXPECT_TRUE(screen.alternate_screen());
  screen.feed_utf8("\x1b[?1049l");
  EXPECT_FALSE(screen.alternate_screen());
}

class ScreenFile : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_ / "sample.screen";
    // Row 1 is five yellow cells (E), then grey. Row 2 is two blanks on blue: empty as text, but
    // "110" as a background line.
    screen_.feed_cp437("\x1b[1;33mTitle\x1b[0m plain\r\n\x1b[44m  \x1b[0m");
  }
  // Runs even when a test stops early, so update mode cannot leak into the next test.
  void TearDown() override { unsetenv("QPOOL_UPDATE_SCREENS"); }
  // The header and row 1 are fixed, so `rows_after_first` must supply three lines for a whole
  // 4-row file.
  void write(const std::string& rows_after_first, const std::string& sections) {
    std::ofstream out(path_, std::ios::binary);
    out << "== screen 80x4 ==\nTitle plain\n" << rows_after_first << sections;
  }

  TempDir dir_;
  std::filesystem::path path_;
  VtermScreen screen_{4, 80};
};

TEST_F(ScreenFile, TextOnlyFilesCheckTheTextAlone) {
  write("\n\n\n", "");
  EXPECT_TRUE(screen_.matches_file(path_));
  write("\nother\n\n", "");
  const auto result = screen_.matches_file(path_);
  EXPECT_FALSE(result);
  EXPECT_NE(std::string(result.message()).find("row 3"), std::string::npos) << result.message();
}

TEST_F(ScreenFile, ColourSectionsRepeatTheirLastCharacterAndSkipDots) {
  write("\n\n\n", "== foreground ==\nEEEEE7\n7\n.\n\n== background ==\n0\n110\n0\n0\n");
  EXPECT_TRUE(screen_.matches_file(path_)) << screen_.matches_file(path_).message();
  // One E too few: the repeated 7 now starts at column 5, where the screen still shows the yellow
  // "e".
  write("\n\n\n", "== foreground ==\nEEEE7\n7\n7\n7\n");
  const auto result = screen_.matches_file(path_);
  EXPECT_FALSE(result);
  EXPECT_NE(std::string(result.message()).find("row 1 column 5: foreground 7 expected, E shown"),
            std::string::npos)
      << result.message();
}

TEST_F(ScreenFile, AMissingOrCutFileFails) {
  EXPECT_FALSE(screen_.matches_file(path_));
  // Three lines where the header and four rows need five, so the file counts as cut short.
  write("\n", "");
  EXPECT_FALSE(screen_.matches_file(path_));
}

TEST_F(ScreenFile, UpdatingRewritesTheFileWithTheSectionsItHad) {
  // The stale row and the wrong background must both be replaced, and no foreground section may
  // appear.
  write("stale\n\n\n", "== background ==\n7\n7\n7\n7\n");
  setenv("QPOOL_UPDATE_SCREENS", "1", 1);
  EXPECT_TRUE(screen_.matches_file(path_));
  unsetenv("QPOOL_UPDATE_SCREENS");
  EXPECT_TRUE(screen_.matches_file(path_));
  std::ifstream in(path_);
  const std::string written((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(written, "== screen 80x4 ==\nTitle plain\n\n\n\n== background ==\n0\n110\n0\n0\n");
}

}  // namespace
}  // namespace qpool::test
