// The fixed screens as the caller sees them: title, version (one per sport), farewell, the two
// instruction pages and the two notices.
#include <functional>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "game/instructions.hpp"
#include "game/screens.hpp"
#include "play/farewell.hpp"
#include "screen_fixture.hpp"

namespace qpool::test {
namespace {

// True when the bytes hold a colour sequence (ESC [ ... m).
bool sends_colour(const std::string& sent) {
  // A colour sequence ends in m; a cursor move such as ESC [11;1H ends in H and does not match, so
  // a caller without colour may still be sent cursor moves.
  return std::regex_search(sent, std::regex("\x1b\\[[0-9;]*m"));
}

// The first column of a row that is not blank, 0 for a blank row.
int first_column(const VtermScreen& vt, int row) {
  // Columns count from 1, which leaves 0 free to mean a blank row.
  for (int col = 1; col <= vt.cols(); ++col) {
    if (vt.cell(row, col).text != " ") return col;
  }
  return 0;
}

TEST(TitleScreen, ShowsTheBbsNameAndPresentsForFiveSeconds) {
  CallerScreen c;
  c.session.bbs_name = "THE NIGHT OWL BBS\n";
  c.sim.machine.type("m");  // typed during the pause: still there for the next key read
  SHOW_TITLE(c.session);
  // The clock is the simulated machine's and starts at 0 for each new CallerScreen, so the reading
  // is the whole length of the pause, to the millisecond.
  EXPECT_EQ(c.now_ms(), 5000u);
  EXPECT_TRUE(c.screen()->matches_file(expected_screen("title")));
  EXPECT_EQ(c.sim.door.door_inkey(), 'm');
}

TEST(TitleScreen, CentresTheBbsNameWithoutItsLineEnd) {
  struct Case {
    std::string name;
    int column;
  };
  // The start column is (80 - length) / 2 + 1 in whole numbers: 20 letters leave 30 blanks and
  // start at 31, 33 letters leave 23 and start at 24. The last two cases differ only in the line
  // end, so counting it as a letter would move one of them.
  for (const Case& k : {Case{std::string(20, 'B') + "\n", 31},
                        Case{std::string(33, 'B') + "\n", 24}, Case{std::string(33, 'B'), 24}}) {
    CallerScreen c;
    c.session.bbs_name = k.name;
    SHOW_TITLE(c.session);
    EXPECT_EQ(first_column(*c.screen(), 10), k.column) << k.name;
  }
}

// The letter goes into the pool's sport line; the screen is the name of the expected picture,
// without its .screen ending.
struct SportCase {
  char letter;
  const char* screen;
};

// The parameterised tests run as EachSport/VersionScreen, so the plain TESTs named VersionScreen
// below form a separate suite and do not clash with this fixture class.
class VersionScreen : public ::testing::TestWithParam<SportCase> {};

TEST_P(VersionScreen, ShowsTheBannerTheSportAndTheVersionForEightSeconds) {
  CallerScreen c;
  c.session.config.sport_line = std::string(1, GetParam().letter) + "\n";
  SHOW_VERSION(c.session);
  EXPECT_EQ(c.now_ms(), 8000u);
  EXPECT_TRUE(c.screen()->matches_file(expected_screen(GetParam().screen)));
}

// A lower-case f and any letter but F, B and H show the generic POOL DOOR box.
INSTANTIATE_TEST_SUITE_P(EachSport, VersionScreen,
                         ::testing::Values(SportCase{'F', "version_football"},
                                           SportCase{'B', "version_baseball"},
                                           SportCase{'H', "version_basketball"},
                                           SportCase{'X', "version_other"},
                                           SportCase{'f', "version_other"}),
                         [](const auto& info) { return std::string(1, info.param.letter); });

TEST(VersionScreen, BannerStaysWithinColumnsFourToSeventySix) {
  CallerScreen c;
  c.session.config.sport_line = "F\n";
  SHOW_VERSION(c.session);
  const auto vt = c.screen();
  for (int row = 2; row <= 5; ++row) {
    // A blank row gives 0 and fails here too, so this also proves that each banner row was drawn.
    EXPECT_GE(first_column(*vt, row), 4) << row;
    // The size is in bytes, and a box character takes three, so 228 bytes is only an upper bound
    // for 76 columns; the check of column 77 is the exact one.
    EXPECT_LE(static_cast<int>(vt->row_text(row).size()), 76 * 3) << row;  // UTF-8 box characters
    EXPECT_EQ(vt->cell(row, 77).text, " ") << row;
  }
}

TEST(VersionScreen, WithoutColourSendsTheSameTextAndNoColourSequence) {
  CallerScreen colour;
  CallerScreen plain(false);
  for (CallerScreen* c : {&colour, &plain}) {
    c->session.config.sport_line = "H\n";
    SHOW_VERSION(c->session);
  }
  // Only the characters are compared here; the colours of the two screens differ.
  EXPECT_EQ(plain.screen()->text(), colour.screen()->text());
  EXPECT_FALSE(sends_colour(plain.fossil.sent));
}

class FarewellScreen : public ::testing::Test {
 protected:
  // The screen as the caller sees it during the farewell pause, and the exit code.
  std::unique_ptr<VtermScreen> run(CallerScreen& c) {
    std::string during;
    // The bytes are copied halfway through the six-second pause, because the farewell clears the
    // screen before it ends the program and a later look would find it blank.
    c.sim.machine.clock().at(3000, [&] { during = c.fossil.sent; });
    code = exit_code_of([&] { SHOW_FAREWELL(c.session); });
    auto vt = std::make_unique<VtermScreen>();
    vt->feed_cp437(during);
    return vt;
  }
  int code = -1;
};

TEST_F(FarewellScreen, ThanksTheCallerForSixSecondsThenClearsAndEndsWithCodeZero) {
  CallerScreen c;
  c.session.game_title = "THE QUORVANDALE FOOTBALL POOL\n";
  c.session.bbs_name = "THE NIGHT OWL BBS\n";
  EXPECT_TRUE(run(c)->matches_file(expected_screen("farewell")));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(c.now_ms(), 6000u);
  EXPECT_EQ(c.screen()->text(), VtermScreen().text());  // cleared before the program ends
}

TEST_F(FarewellScreen, AnEmptyGameTitleLeavesItsRowBlank) {
  CallerScreen c;
  c.session.game_title = "\n";
  c.session.bbs_name = "BBS\n";
  EXPECT_EQ(run(c)->row_text(11), "");
  // A row that was never written would also read as blank, so the bytes are checked as well: the
  // title's row is still addressed and coloured, with the 40 spaces that centre a title of no
  // length, (80 - 0) / 2.
  EXPECT_NE(c.fossil.sent.find("\x1b[11;1H\x1b[1;33m" + std::string(40, ' ') + "\n\x1b[13;40H"),
            std::string::npos);
}

TEST_F(FarewellScreen, EndsWithCodeZeroEvenWhenTheCallEndsDuringThePause) {
  CallerScreen c;
  // The call ends after the farewell has begun. A call that has ended before it starts gives code
  // 1 instead, as the last test of the file shows.
  c.sim.machine.clock().at(1000, [&] { c.sim.door.state().call_ended = 1; });
  run(c);
  EXPECT_EQ(code, 0);
}

// The instruction pages as the caller sees each while it waits for a key.
struct Pages {
  std::unique_ptr<VtermScreen> first, second;
};
Pages show_instructions(CallerScreen& c) {
  std::string first, second;
  auto& clock = c.sim.machine.clock();
  // Times are absolute on the machine's clock, so the caller must be a new one. Each look copies
  // the bytes before it types the key that moves the program on.
  clock.at(1000, [&] {
    first = c.fossil.sent;
    c.fossil.type("x");
  });
  clock.at(2000, [&] {
    // What follows the first page's bytes is the second page alone. It is fed to a terminal of its
    // own, so it must draw a full screen without help from page one.
    second = c.fossil.sent.substr(first.size());
    c.fossil.type(" ");
  });
  SHOW_INSTRUCTIONS(c.session);
  Pages pages{std::make_unique<VtermScreen>(), std::make_unique<VtermScreen>()};
  pages.first->feed_cp437(first);
  pages.second->feed_cp437(second);
  return pages;
}

TEST(Instructions, TwoFramedPagesEachHeldUntilAKey) {
  CallerScreen c;
  const Pages pages = show_instructions(c);
  EXPECT_TRUE(pages.first->matches_file(expected_screen("instructions_page1")));
  EXPECT_TRUE(pages.second->matches_file(expected_screen("instructions_page2")));
  EXPECT_EQ(c.sim.door.door_inkey(), 0);  // both keys were taken, one per page
}

TEST(Instructions, WithoutColourTheSamePagesUncoloured) {
  CallerScreen colour;
  CallerScreen plain(false);
  const Pages coloured = show_instructions(colour);
  const Pages uncoloured = show_instructions(plain);
  EXPECT_EQ(uncoloured.first->text(), coloured.first->text());
  EXPECT_EQ(uncoloured.second->text(), coloured.second->text());
  EXPECT_FALSE(sends_colour(plain.fossil.sent));
  EXPECT_EQ(uncoloured.first->cell(12, 10).fg, 7);
}

TEST(Instructions, EveryLineOfTextFitsItsFrame) {
  for (const InstructionPage& page : kInstructionPages) {
    // The size counts bytes, so a character of several bytes would use up more than one of the 66.
    for (std::string_view text : page) EXPECT_LE(text.size(), 66u) << text;
  }
}

TEST(Instructions, AnEndedCallStillDrawsPageTwoAndThenEndsTheProgram) {
  CallerScreen c;
  c.sim.machine.clock().at(1000, [&] { c.sim.door.state().call_ended = 1; });
  // This run is outside exit_code_of: the call ends while page one waits for its key, and the
  // function must still draw page two and return.
  SHOW_INSTRUCTIONS(c.session);
  EXPECT_NE(c.fossil.sent.find("Page 2"), std::string::npos);
  // The call is still marked as ended, so the second run stops at once with code 1.
  EXPECT_EQ(exit_code_of([&] { SHOW_INSTRUCTIONS(c.session); }), 1);
}

struct NoticeCase {
  const char* screen;
  std::function<void(Session&)> notice;
};

class Notice : public ::testing::TestWithParam<NoticeCase> {};

TEST_P(Notice, IsHeldSevenSecondsAndEndsTheProgramWithCodeZero) {
  CallerScreen c;
  EXPECT_EQ(exit_code_of([&] { GetParam().notice(c.session); }), 0);
  EXPECT_EQ(c.now_ms(), 7000u);
  // Unlike the farewell, a notice stays on the screen when the program ends, so it can be read
  // afterwards.
  EXPECT_TRUE(c.screen()->matches_file(expected_screen(GetParam().screen)));
}

// The screen names double as test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(LockedAndAwaitingResults, Notice,
                         ::testing::Values(NoticeCase{"locked_notice", LOCKED_NOTICE},
                                           NoticeCase{"awaiting_results_notice",
                                                      AWAITING_RESULTS_NOTICE}),
                         [](const auto& info) { return std::string(info.param.screen); });

// Every screen tests the end of the call first: code 1, nothing sent.
TEST(FixedScreens, AnEndedCallEndsEachScreenWithCodeOneAndSendsNothing) {
  const std::function<void(Session&)> screens[] = {
      SHOW_TITLE,   SHOW_VERSION, SHOW_INSTRUCTIONS, LOCKED_NOTICE, AWAITING_RESULTS_NOTICE,
      SHOW_FAREWELL};
  for (const auto& screen : screens) {
    // Each screen gets a new caller, so bytes sent by one cannot be counted against the next.
    CallerScreen c;
    c.sim.door.state().call_ended = 1;
    EXPECT_EQ(exit_code_of([&] { screen(c.session); }), 1);
    EXPECT_EQ(c.fossil.sent, "");
  }
}

}  // namespace
}  // namespace qpool::test
