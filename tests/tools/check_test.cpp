// qpoolctl check on the demo pool, clean, and on copies of it broken one fault at a time: each
// gives exactly the one finding, at its file and line, saying what the door does with it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "check_fixture.hpp"

namespace qpool::test {
namespace {

using tools::Finding;

// One row of the table below: a single edit to a fresh copy of the demo pool, and the one finding
// it must give. File and line are compared exactly, but `says` only has to occur in the message,
// so a row needs just the words that tell its finding from others.
struct BrokenPool {
  // Also the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores, as GoogleTest asks of parameter names.
  const char* name;
  std::function<void(DemoPool&)> edit;
  std::string file;
  std::size_t line;  // 0 for a finding of the whole file
  std::string says;  // a part of the message
};

// GoogleTest finds this overload through the type's namespace and uses it to print a row; without
// it a failure would show the struct's raw bytes.
void PrintTo(const BrokenPool& c, std::ostream* out) { *out << c.name; }

// As long as a team's name may be. Rows add one or two characters to pass the limit, and
// FindsNothingAtTheLimits uses it as it stands.
const std::string kTwentyOne(21, 'T');

const BrokenPool kBrokenPools[] = {
    // POOL.CFG
    {"NoPoolCfg", [](DemoPool& p) { p.remove("POOL.CFG"); }, "POOL.CFG", 0,
     "missing: every call ends at once with \"Cannot find POOL.CFG - Program Aborting\""},
    {"UnreadablePoolCfg", [](DemoPool& p) { p.make_unreadable("POOL.CFG"); }, "POOL.CFG", 0,
     "cannot be read: every call ends with a file error"},
    {"LowerCaseStatus", [](DemoPool& p) { p.set_line("POOL.CFG", 1, "w"); }, "POOL.CFG", 1,
     "the status \"w\" is not U, W, L or C: the door takes the pool for open"},
    {"NoStatus", [](DemoPool& p) { p.set_line("POOL.CFG", 1, ""); }, "POOL.CFG", 1,
     "no status letter"},
    {"StatusWithMoreThanItsLetter", [](DemoPool& p) { p.set_line("POOL.CFG", 1, "UX"); },
     "POOL.CFG", 1, "the status \"UX\" holds more than its letter: the door reads only the U"},
    {"PeriodZero", [](DemoPool& p) { p.set_line("POOL.CFG", 2, "0"); }, "POOL.CFG", 2,
     "the period \"0\" is not a number 1 to 99"},
    {"PeriodPast99", [](DemoPool& p) { p.set_line("POOL.CFG", 2, "100"); }, "POOL.CFG", 2,
     "is past 99"},
    {"PeriodWithMoreThanDigits", [](DemoPool& p) { p.set_line("POOL.CFG", 2, "3x"); }, "POOL.CFG",
     2, "holds more than digits: the door takes period 3"},
    {"OpenPeriodWithoutSchedule", [](DemoPool& p) { p.set_line("POOL.CFG", 2, "5"); }, "POOL.CFG",
     2, "period 5 has no schedule (5.DAT): make selections ends every call with a file error"},
    {"AwaitedPeriodWithoutSchedule",
     [](DemoPool& p) {
       // The status decides the wording. With period 5 and the demo's own status, the row above
       // gets the message about making selections; under W the missing 5.DAT is reported for the
       // updater's call.
       p.set_line("POOL.CFG", 1, "W");
       p.set_line("POOL.CFG", 2, "5");
     },
     "POOL.CFG", 2, "the updater's call ends with a file error"},
    {"NoSportLine", [](DemoPool& p) { p.edit("POOL.CFG", [](auto& lines) { lines.resize(3); }); },
     "POOL.CFG", 4, "no sport letter (F, B or H): every heading of the door says POOL DOOR"},
    {"BlankSportLine", [](DemoPool& p) { p.set_line("POOL.CFG", 4, " "); }, "POOL.CFG", 4,
     "no sport letter"},
    {"NoUpdater", [](DemoPool& p) { p.set_line("POOL.CFG", 3, "   "); }, "POOL.CFG", 3,
     "no updater is named"},
    {"UpdaterOver33", [](DemoPool& p) { p.set_line("POOL.CFG", 3, std::string(34, 'D')); },
     "POOL.CFG", 3, "the updater's name has 34 characters, more than 33"},
    // The schedules
    {"LineOver43",
     [](DemoPool& p) { p.set_line("4.DAT", 3, kTwentyOne + "," + std::string(22, 'H')); }, "4.DAT",
     3, "the line has 44 characters, more than 43: the door shows only the first 43"},
    {"GameWithoutComma", [](DemoPool& p) { p.set_line("4.DAT", 3, "Rovers Port Avery"); }, "4.DAT",
     3, "no comma between the teams"},
    {"EmptyTeam1", [](DemoPool& p) { p.set_line("4.DAT", 3, ",Port Avery"); }, "4.DAT", 3,
     "team 1 is empty: the door shows the game with a blank"},
    {"EmptyTeam2", [](DemoPool& p) { p.set_line("4.DAT", 3, "Rovers,"); }, "4.DAT", 3,
     "team 2 is empty"},
    {"Team1Over21", [](DemoPool& p) { p.set_line("4.DAT", 3, kTwentyOne + "T,Port Avery"); },
     "4.DAT", 3, "team 1 has 22 characters, more than 21"},
    {"Team2Over21", [](DemoPool& p) { p.set_line("4.DAT", 3, "Rovers," + kTwentyOne + "TT"); },
     "4.DAT", 3, "team 2 has 23 characters, more than 21"},
    {"ControlCharacterInATeam",
     [](DemoPool& p) { p.set_line("4.DAT", 4, "Wexley \x1b[5mComets,Harrow Bay Pilots"); }, "4.DAT",
     4, "team 1 holds a control character (1Bh at column 8): it reaches every caller's screen"},
    {"ControlCharacterInTheTitle",
     [](DemoPool& p) { p.set_line("4.DAT", 1, "WEEK 4\a - SEPTEMBER 27"); }, "4.DAT", 1,
     "the title holds a control character (07h at column 7)"},
    {"SixteenGames",
     [](DemoPool& p) {
       for (int k = 5; k <= 16; ++k) p.add_line("4.DAT", "A" + std::to_string(k) + ",B");
     },
     "4.DAT", 17, "a 16th game: the door reads 15 games and ignores this line"},
    {"NoGames", [](DemoPool& p) { p.dir.write("4.DAT", "WEEK 4 - SEPTEMBER 27\r\n"); }, "4.DAT", 0,
     "a title and no games"},
    {"NoTitle", [](DemoPool& p) { p.dir.write("4.DAT", "\r\n"); }, "4.DAT", 0,
     "holds no title and no games: loading period 4 ends the call with a file error"},
    {"BlankLineInASchedule", [](DemoPool& p) { p.insert_line("4.DAT", 3, ""); }, "4.DAT", 3,
     "a blank line: the door passes over it"},
    {"NoFinalLineEnd",
     [](DemoPool& p) {
       std::string text = p.dir.read("4.DAT");
       p.dir.write("4.DAT", text.substr(0, text.size() - 2));
     },
     "4.DAT", 5, "the last line has no line end"},
    {"GapInTheSchedules", [](DemoPool& p) { p.dir.write("6.DAT", p.dir.read("4.DAT")); }, "6.DAT",
     0, "never played: there is no 5.DAT, so the season ends after period 4"},
    {"EarlierScheduleMissing", [](DemoPool& p) { p.remove("1.DAT"); }, "1.DAT", 0,
     "missing: the review of period 1 ends the call with a file error"},
    {"ScheduleWithALeadingZero", [](DemoPool& p) { p.dir.write("05.DAT", p.dir.read("4.DAT")); },
     "05.DAT", 0, "never read: the door loads period 5 from 5.DAT"},
    {"UnreadableSchedule", [](DemoPool& p) { p.make_unreadable("4.DAT"); }, "4.DAT", 0,
     "cannot be read: loading period 4 ends the call with a file error"},
    // The player files
    {"NameOver28", [](DemoPool& p) { p.set_line("3.usr", 1, "ROBIN HALE OF THE NORTHERN MARCH"); },
     "3.usr", 1, "the name has 32 characters, more than 28"},
    {"NoName", [](DemoPool& p) { p.set_line("3.usr", 1, ""); }, "3.usr", 1, "no name"},
    {"TooFewPicks", [](DemoPool& p) { p.set_line("3.usr", 2, "1-111"); }, "3.usr", 2,
     "3 picks for the 4 games of period 1 (1.DAT): the door shows no pick for game 4"},
    {"TooManyPicks", [](DemoPool& p) { p.set_line("3.usr", 2, "1-11111"); }, "3.usr", 2,
     "5 picks for the 4 games of period 1 (1.DAT): the picks past game 4 stand for no game"},
    {"MoreThan15Picks", [](DemoPool& p) { p.set_line("3.usr", 2, "1-" + std::string(16, '1')); },
     "3.usr", 2, "more than 15 picks: the door never takes this line for period 1"},
    {"PickOtherThan12T", [](DemoPool& p) { p.set_line("3.usr", 2, "1-11U1"); }, "3.usr", 2,
     "pick 3 is \"U\", not 1, 2 or T: it never scores"},
    {"PickPeriodNotANumber", [](DemoPool& p) { p.add_line("3.usr", "x-1111"); }, "3.usr", 3,
     "the period \"x\" is not a number 1 to 99: the door never takes this line for a period's "
     "picks"},
    {"PickPeriodZero", [](DemoPool& p) { p.add_line("3.usr", "0-1111"); }, "3.usr", 3,
     "the period \"0\" is not a number 1 to 99"},
    {"PickPeriodWithMoreThanDigits", [](DemoPool& p) { p.set_line("3.usr", 2, "1x-1111"); },
     "3.usr", 2, "the period \"1x\" holds more than digits: the door takes the line for period 1"},
    {"NotAPickLine", [](DemoPool& p) { p.add_line("3.usr", "1 1111"); }, "3.usr", 3,
     "not a pick line"},
    {"SecondPickLineOfAPeriod", [](DemoPool& p) { p.add_line("3.usr", "1-2222"); }, "3.usr", 3,
     "a second pick line of period 1: the door reads only line 2"},
    {"BlankLineHidingPicks", [](DemoPool& p) { p.insert_line("0.usr", 3, ""); }, "0.usr", 3,
     "a blank line: the door reads no pick line after it, so what follows (2 lines)"},
    {"PicksPastTheCurrentPeriod", [](DemoPool& p) { p.add_line("3.usr", "4-1111"); }, "3.usr", 3,
     "picks of period 4, past the current period 3: left from an earlier season"},
    {"GapInThePlayerNumbers",
     [](DemoPool& p) {
       // The copy comes before the removal, since its bytes are read from 3.usr. Afterwards 4.usr
       // stands past the gap at 3, and the name it took over is no duplicate, because its first
       // holder is gone.
       p.dir.write("4.usr", p.dir.read("3.usr"));
       p.remove("3.usr");
     },
     "4.usr", 0,
     "never found: there is no 3.usr, and every scan of the player files stops at that gap"},
    {"PlayerFileWithALeadingZero", [](DemoPool& p) { p.dir.write("04.usr", "KIM WOLFE\r\n"); },
     "04.usr", 0, "never found: the door looks for player 4 as 4.usr"},
    {"OneNameInTwoPlayerFiles", [](DemoPool& p) { p.dir.write("4.usr", "lee marsh  \r\n"); },
     "4.usr", 1, "the name \"lee marsh\" is also 1.usr's: a caller of that name is found in 1.usr"},
    {"UnreadablePlayerFile", [](DemoPool& p) { p.make_unreadable("3.usr"); }, "3.usr", 0,
     "cannot be read: a scan of the player files"},
    // WIN.FIL
    {"ResultOtherThan12TU", [](DemoPool& p) { p.set_line("WIN.FIL", 2, "2-12X2U"); }, "WIN.FIL", 2,
     "result 3 is \"X\", not 1, 2, T or U: no pick matches it"},
    {"TooFewResults", [](DemoPool& p) { p.set_line("WIN.FIL", 2, "2-12T2"); }, "WIN.FIL", 2,
     "4 results for the 5 games of period 2 (2.DAT): the review shows no result for game 5"},
    {"TwoResultLinesOfAPeriod", [](DemoPool& p) { p.add_line("WIN.FIL", "2-11111"); }, "WIN.FIL", 2,
     "another result line of period 2: the review shows line 3's results only"},
    {"ResultsPastTheCurrentPeriod", [](DemoPool& p) { p.add_line("WIN.FIL", "4-1111"); }, "WIN.FIL",
     3, "results of period 4, past the current period 3: left from an earlier season"},
    {"ResultsOfTheOpenPeriod", [](DemoPool& p) { p.add_line("WIN.FIL", "3-1111"); }, "WIN.FIL", 3,
     "results of period 3, the current period, while POOL.CFG's status is not W"},
    {"ResultPeriodNotANumber", [](DemoPool& p) { p.add_line("WIN.FIL", "-1111"); }, "WIN.FIL", 3,
     "the period \"\" is not a number 1 to 99: the door never takes this line for a period's "
     "results"},
    {"NotAResultLine", [](DemoPool& p) { p.add_line("WIN.FIL", "3:1111"); }, "WIN.FIL", 3,
     "not a result line"},
    {"BlankLineHidingResults", [](DemoPool& p) { p.insert_line("WIN.FIL", 2, ""); }, "WIN.FIL", 2,
     "a blank line: the review reads no result line after it, so what follows (1 line)"},
    {"NoWinFil", [](DemoPool& p) { p.remove("WIN.FIL"); }, "WIN.FIL", 0,
     "missing: the review of periods 1 to 2 ends the call with a file error"},
    {"UnreadableWinFil", [](DemoPool& p) { p.make_unreadable("WIN.FIL"); }, "WIN.FIL", 0,
     "cannot be read: the review ends the call with a file error"},
    // TOP_PICK.FIL
    {"NotARecord", [](DemoPool& p) { p.set_line("TOP_PICK.FIL", 2, "PAT OKAFOR 1 3 75"); },
     "TOP_PICK.FIL", 2, "not a record NAME,PERIOD,CORRECT,PERCENT: the listings pass over it"},
    {"RecordNameOver28",
     [](DemoPool& p) { p.set_line("TOP_PICK.FIL", 2, std::string(29, 'P') + ",1,3,75"); },
     "TOP_PICK.FIL", 2, "the name has 29 characters, more than 28"},
    {"RecordPeriodNotANumber", [](DemoPool& p) { p.set_line("TOP_PICK.FIL", 2, "PAT,1x,3,75"); },
     "TOP_PICK.FIL", 2, "the period \"1x\" is not a number 1 to 99"},
    {"RecordCorrectPast15", [](DemoPool& p) { p.set_line("TOP_PICK.FIL", 2, "PAT,1,16,75"); },
     "TOP_PICK.FIL", 2, "the correct count \"16\" is not a number 0 to 15"},
    {"RecordPercentPast100", [](DemoPool& p) { p.set_line("TOP_PICK.FIL", 2, "PAT,1,3,150"); },
     "TOP_PICK.FIL", 2,
     "the percentage \"150\" is not a number 0 to 100: the pickmaster list "
     "takes it for the best ever"},
    {"BlankLineInTopPicks", [](DemoPool& p) { p.insert_line("TOP_PICK.FIL", 2, ""); },
     "TOP_PICK.FIL", 2,
     "a blank line: the top-picks list ends here, so what follows (2 records) is never listed"},
    // Left behind
    {"HoldFileLeft", [](DemoPool& p) { p.dir.write("HOLD.FIL", "LEE MARSH\r\n1-1111\r\n"); },
     "HOLD.FIL", 0, "it may hold that player's only copy"},
    {"UnreadableTopPicks", [](DemoPool& p) { p.make_unreadable("TOP_PICK.FIL"); }, "TOP_PICK.FIL",
     0, "cannot be read: the top picks and the pickmasters end the call with a file error"},
};

// Makes each row a test of its own, so a wrong row fails under its name and the others still run.
class CheckBrokenPool : public ::testing::TestWithParam<BrokenPool> {};

TEST_P(CheckBrokenPool, GivesItsOneFinding) {
  const BrokenPool& c = GetParam();
  DemoPool pool;
  c.edit(pool);
  const std::vector<Finding> findings = pool.check();
  // An ASSERT and not an EXPECT, because the lines below read findings[0], which does not exist
  // when the list is empty. A second finding fails the row as well: one fault must not be reported
  // twice.
  ASSERT_EQ(findings.size(), 1u) << listed(findings);
  EXPECT_EQ(findings[0].file, c.file) << listed(findings);
  EXPECT_EQ(findings[0].line, c.line) << listed(findings);
  EXPECT_NE(findings[0].message.find(c.says), std::string::npos) << listed(findings);
}

// The last argument names each test after its row in place of an index, which gives names such as
// OneFaultEach/CheckBrokenPool.GivesItsOneFinding/PeriodZero.
INSTANTIATE_TEST_SUITE_P(OneFaultEach, CheckBrokenPool, ::testing::ValuesIn(kBrokenPools),
                         [](const auto& info) { return std::string(info.param.name); });

// Checks the bundled folder itself, not a copy. The table depends on this result: a finding
// already in the demo pool would come on top of the one a row expects.
TEST(Check, FindsNothingInTheDemoPool) {
  const std::vector<Finding> findings = tools::check_pool(demo_pool_source());
  EXPECT_TRUE(findings.empty()) << listed(findings);
}

// Every limit reached but not passed is clean: they are the door's own, not stricter.
TEST(Check, FindsNothingAtTheLimits) {
  DemoPool pool;
  // 33 characters for the updater and, below, 28 for a player: one less than the 34 of
  // UpdaterOver33 in the first case, and the exact limit that NameOver28 goes past in the second.
  pool.set_line("POOL.CFG", 3, std::string(33, 'D'));
  pool.set_line("3.usr", 1, std::string(28, 'R'));
  pool.set_line("TOP_PICK.FIL", 1, std::string(28, 'L') + ",1,3,75");
  // The highest period, correct count and percentage a record may have. Period 99 is far past the
  // current period 3, but that is no finding in a record, unlike in a pick line or a result line.
  pool.add_line("TOP_PICK.FIL", "PAT,99,15,100");
  // 43 - 22 = 21 letters, a comma and 21 more letters make 43 characters, so this one game reaches
  // the limit of both teams and of the line together.
  std::string games = std::string(43 - 22, 'A') + "," + kTwentyOne + "\r\n";
  // Games 2 to 15 bring the count to 15, the most the door reads. They stay within the limits too:
  // "A15", a comma and 21 letters are 25 characters.
  for (int k = 2; k <= 15; ++k) games += "A" + std::to_string(k) + "," + kTwentyOne + "\r\n";
  pool.dir.write("4.DAT", std::string(43, 'W') + "\r\n" + games);
  const std::vector<Finding> findings = pool.check();
  EXPECT_TRUE(findings.empty()) << listed(findings);
}

// Under W a line of the current period is what an update that did not finish may leave; the door
// takes it back at the next update.
TEST(Check, TakesAResultLineOfTheAwaitedPeriodForAnUnfinishedUpdate) {
  // The counterpart of the row ResultsOfTheOpenPeriod, which also adds a line of period 3 to
  // WIN.FIL but leaves the status as it is, and gets a finding for it. Here only the W makes the
  // difference.
  DemoPool pool;
  pool.set_line("POOL.CFG", 1, "W");
  pool.add_line("WIN.FIL", "3-2112");
  const std::vector<Finding> findings = pool.check();
  EXPECT_TRUE(findings.empty()) << listed(findings);
}

// A file of every sort broken at once: the findings come file by file, each file's by line.
TEST(Check, ListsFindingsFileByFileAndLineByLine) {
  DemoPool pool;
  pool.set_line("POOL.CFG", 3, "");
  pool.set_line("POOL.CFG", 1, "x");
  pool.dir.write("12.DAT", pool.dir.read("4.DAT"));
  pool.set_line("2.DAT", 4, "NO COMMA");
  pool.insert_line("2.DAT", 2, "");
  pool.set_line("1.usr", 1, "");
  pool.add_line("0.usr", "3-1111");
  pool.set_line("WIN.FIL", 1, "1-12X1");
  pool.set_line("TOP_PICK.FIL", 1, "junk");
  std::vector<std::string> where;
  // Keeps only the place of each finding; the wording is tested by the table of single faults.
  for (const Finding& f : pool.check()) where.push_back(f.file + ":" + std::to_string(f.line));
  EXPECT_EQ(where,
            (std::vector<std::string>{"POOL.CFG:1", "POOL.CFG:3", "2.DAT:2", "2.DAT:5", "12.DAT:0",
                                      "0.usr:5", "1.usr:1", "WIN.FIL:1", "TOP_PICK.FIL:1"}));
}

// What the files hold reaches the sysop's terminal only escaped: no byte of a finding is a
// control character or outside ASCII.
TEST(Check, ShowsTheFilesBytesEscaped) {
  DemoPool pool;
  // A status that is not known is quoted in its finding, which is how these bytes get into a
  // message: a control character at each end of a printable run, then a byte outside ASCII.
  pool.set_line("POOL.CFG", 1, "\x1b]0;owned\a\xb0");
  // A name shared by two player files is quoted in the finding too, so the same name is written
  // twice. The numbers 4 and 5 follow on from 3.usr, as a gap would bring a finding of its own.
  pool.dir.write("4.usr", "LEE MARSH\x1b[2J\r\n");
  pool.dir.write("5.usr", "LEE MARSH\x1b[2J\r\n");
  const std::vector<Finding> findings = pool.check();
  // One finding for the status and one for the shared name. The ASSERT also guards the use of
  // findings[0] below.
  ASSERT_EQ(findings.size(), 2u) << listed(findings);
  // The doubled backslashes stand for real ones: the message must hold the four characters \x1B in
  // place of the byte 1Bh, while the printable part between the escapes stays as it was.
  EXPECT_NE(findings[0].message.find("\"\\x1B]0;owned\\x07\\xB0\""), std::string::npos)
      << findings[0].message;
  for (const Finding& f : findings) {
    // Catches a high byte whether char is signed or not: B0h is negative as a signed char and
    // fails the first comparison, or 176 as an unsigned one and fails the second.
    for (char c : f.message) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << f.message;
  }
}

}  // namespace
}  // namespace qpool::test
