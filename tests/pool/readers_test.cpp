// The readers of the pool's files that need no door: a folder's path in, the record or an error
// saying which file, which line and why out.
#include <gtest/gtest.h>

#include <filesystem>

#include "pool/data/line_rules.hpp"
#include "pool/data/player_file.hpp"
#include "pool/data/pool_config_file.hpp"
#include "pool/data/pool_io.hpp"
#include "pool/data/schedule_file.hpp"
#include "pool/data/top_pick_list.hpp"
#include "pool/data/win_file.hpp"
#include "support/temp_dir.hpp"

namespace qpool {
namespace {

using test::TempDir;
using Kind = ReadError::Kind;

TEST(ReadError, NamesTheFileAndTheLine) {
  EXPECT_EQ((ReadError{Kind::NO_RECORD, "/pool/4.DAT", 3, "why"}).message(), "4.DAT:3: why");
  EXPECT_EQ((ReadError{Kind::MISSING, "/pool/WIN.FIL", 0, "missing"}).message(),
            "WIN.FIL: missing");
}

TEST(ReadPoolConfig, KeepsEachLineAsRead) {
  TempDir dir;
  // The blanks after the name stay in the record, and the last line gets no "\n" because the file
  // has none there.
  dir.write("pool.cfg", "W\r\n12\r\nJO SYSOP  \r\nF");
  const ReadResult<PoolConfig> config = read_pool_config(dir.path);
  // ASSERT, not EXPECT: the lines below reach into the record, which a failed read does not hold.
  ASSERT_TRUE(config) << config.error().message();
  EXPECT_EQ(config->status_line, "W\n");
  EXPECT_EQ(config->period_text, "12\n");
  EXPECT_EQ(config->updater_line, "JO SYSOP  \n");
  EXPECT_EQ(config->sport_line, "F");
  EXPECT_EQ(config->current_period, 12);
  EXPECT_FALSE(config->season_over);
}

TEST(ReadPoolConfig, TellsAMissingFileFromOneThatCannotBeRead) {
  TempDir dir;
  const ReadResult<PoolConfig> missing = read_pool_config(dir.path);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, Kind::MISSING);
  // With no file found there is no spelling to quote, so the message uses the name in capitals.
  EXPECT_EQ(missing.error().message(), "POOL.CFG: missing");
  // A directory is found by its name but cannot be read as a file, which gives UNREADABLE instead
  // of MISSING.
  std::filesystem::create_directory(dir / "POOL.CFG");
  const ReadResult<PoolConfig> unreadable = read_pool_config(dir.path);
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error().kind, Kind::UNREADABLE);
  EXPECT_EQ(unreadable.error().file, dir / "POOL.CFG");
  EXPECT_EQ(unreadable.error().message(), "POOL.CFG: cannot be read");
}

TEST(ReadPoolConfig, TakesThePeriodsLeadingDigits) {
  struct Case {
    const char* text;
    // Reading stops at the first character that is no digit, and no digits at all give 0. A number
    // too large is held at 32767, the most a signed 16-bit period can take, instead of wrapping.
    int period;
  } cases[] = {{"7", 7}, {"07", 7}, {"3x", 3}, {"", 0}, {"x3", 0}, {"99999999", 32767}};
  for (const Case& c : cases) EXPECT_EQ(config_period(c.text), c.period) << c.text;
}

TEST(ReadSchedule, TracesEachSlotToItsLine) {
  TempDir dir;
  dir.write("3.dat", "\r\nTITLE\r\n  \r\nA,B\r\n\r\nC,D");
  const ReadResult<ScheduleFile> file = read_schedule(dir.path, 3);
  ASSERT_TRUE(file) << file.error().message();
  EXPECT_EQ(file->path, dir / "3.dat");
  EXPECT_EQ(file->lines, (std::vector<std::string>{"\n", "TITLE\n", "  \n", "A,B\n", "\n", "C,D"}));
  // The period's name is built in capitals from the number, while `path` keeps the spelling found
  // on disk.
  EXPECT_EQ(file->schedule.PERIOD_STRING, "3.DAT");
  EXPECT_EQ(file->schedule.game_count, 2);
  // The game has a line end although the file's last line has none; `lines` above shows that line
  // as read.
  EXPECT_EQ(file->schedule.game(2), "C,D\n");
  // Slot 0 is the title and slot k is game k. Since lines count from 1, the 0 in slot 3 can only
  // mean an unused slot.
  EXPECT_EQ(file->slot_lines[0], 2u);
  EXPECT_EQ(file->slot_lines[1], 4u);
  EXPECT_EQ(file->slot_lines[2], 6u);
  EXPECT_EQ(file->slot_lines[3], 0u);
}

TEST(ReadSchedule, SaysWhyThereIsNoSchedule) {
  TempDir dir;
  EXPECT_EQ(read_schedule(dir.path, 4).error().message(), "4.DAT: missing");
  // The file exists but has blank lines only, so the error is NO_RECORD and not MISSING.
  dir.write("4.DAT", "\r\n \r\n");
  const ReadResult<ScheduleFile> empty = read_schedule(dir.path, 4);
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().kind, Kind::NO_RECORD);
  EXPECT_EQ(empty.error().message(), "4.DAT: holds no title and no games");
}

TEST(Teams, SplitAtTheFirstComma) {
  // Later commas belong to the second team, and the blank after one is kept. Without a comma the
  // whole text is the first team.
  const Teams two = teams_of("RAMS,BEARS, OF CHICAGO");
  EXPECT_TRUE(two.has_comma);
  EXPECT_EQ(two.first, "RAMS");
  EXPECT_EQ(two.second, "BEARS, OF CHICAGO");
  const Teams one = teams_of("NO COMMA");
  EXPECT_FALSE(one.has_comma);
  EXPECT_EQ(one.first, "NO COMMA");
  EXPECT_EQ(one.second, "");
}

// The numbers a scan visits and where it ends.
struct Scan {
  std::vector<unsigned> visited;
  // Numbers whose file is there but gave an error in place of a record.
  std::vector<unsigned> unreadable;
  PlayerScanEnd end;
};

// Runs scan_player_files from `from` and notes each number it hands over. The default `stop_at` is
// a number no test here reaches, so such a scan runs on to a gap.
Scan scan(const TempDir& dir, unsigned from, unsigned stop_at = UINT32_MAX) {
  Scan result{{}, {}, {}};
  result.end = scan_player_files(dir.path, from, [&](unsigned n, ReadResult<PlayerFile>& file) {
    (file ? result.visited : result.unreadable).push_back(n);
    // False ends the scan. The number was noted above first, so the one stopped at is among those
    // visited.
    return n != stop_at;
  });
  return result;
}

TEST(ScanPlayerFiles, StopsAtTheFirstNumberWithoutAFile) {
  TempDir dir;
  // 2 is left out: a scan from 0 ends there and never sees 3.usr, while a scan from 3 finds it.
  // The mixed spellings show that letter case does not make a gap.
  for (const char* name : {"0.usr", "1.USR", "3.usr"}) dir.write(name, "NAME\r\n");
  const Scan from_start = scan(dir, 0);
  EXPECT_EQ(from_start.visited, (std::vector<unsigned>{0, 1}));
  EXPECT_EQ(from_start.end.how, PlayerScanEnd::How::GAP);
  EXPECT_EQ(from_start.end.number, 2u);
  const Scan from_three = scan(dir, 3);
  EXPECT_EQ(from_three.visited, (std::vector<unsigned>{3}));
  EXPECT_EQ(from_three.end.number, 4u);
  const Scan stopped = scan(dir, 0, 1);
  EXPECT_EQ(stopped.end.how, PlayerScanEnd::How::STOPPED);
  // The number the callback refused, not the one after it.
  EXPECT_EQ(stopped.end.number, 1u);
}

TEST(ScanPlayerFiles, VisitsAFileThatCannotBeReadAsAnError) {
  TempDir dir;
  dir.write("0.usr", "NAME\r\n");
  // Unlike a missing number, an unreadable one does not end the scan: 2 is still visited and the
  // gap is at 3.
  std::filesystem::create_directory(dir / "1.usr");
  dir.write("2.usr", "NAME\r\n");
  const Scan result = scan(dir, 0);
  EXPECT_EQ(result.visited, (std::vector<unsigned>{0, 2}));
  EXPECT_EQ(result.unreadable, (std::vector<unsigned>{1}));
  EXPECT_EQ(result.end.number, 3u);
}

TEST(PlayerFile, FindsTheFirstPickLineOfAPeriodBeforeABlankLine) {
  TempDir dir;
  dir.write("0.USR",
            "JO SMITH\r\n1-12\r\n2-" + std::string(16, '1') + "\r\n2-T1\r\n2-21\r\n\r\n3-11\r\n");
  ReadResult<PlayerFile> file = read_player_file(dir.path, "0.usr");
  ASSERT_TRUE(file) << file.error().message();
  // Asked for as "0.usr"; the record answers with the spelling on disk.
  EXPECT_EQ(file->name(), "0.USR");
  EXPECT_EQ(file->name_line(), "JO SMITH\n");
  ASSERT_NE(file->pick_line(2), nullptr);
  EXPECT_EQ(*file->pick_line(2), "2-T1\n");  // past a line of 16 marks, the first of two
  EXPECT_EQ(file->pick_line(3), nullptr);    // behind the blank line
  // The blank line ends the search for picks but not the reading, so what stands behind it is
  // still kept in the list.
  EXPECT_EQ(file->lines().size(), 7u);
  EXPECT_EQ(*file->line(6), "3-11\n");
  EXPECT_EQ(file->line(7), nullptr);
}

TEST(PlayerFile, OfAnEmptyFileHasNoName) {
  TempDir dir;
  dir.write("0.usr", "");
  ReadResult<PlayerFile> file = read_player_file(dir.path, "0.usr");
  // An empty file is a good read, not an error; callers have to expect an empty name.
  ASSERT_TRUE(file);
  EXPECT_EQ(file->name_line(), "");
  EXPECT_EQ(file->pick_line(1), nullptr);
  EXPECT_TRUE(file->lines().empty());
}

TEST(LineOfPeriod, SearchesTheListFromItsFirstLine) {
  const std::vector<std::string> lines = {"NAME\n", "1-1\n", "2-2\n", "1-T\n", "\n", "4-1\n"};
  // The second argument is the index to start from, the third the period. Starting at 2 passes
  // "1-1" and finds "1-T" at 3. Period 4 is hidden by the blank line at 4 unless the search starts
  // behind it.
  EXPECT_EQ(line_of_period(lines, 1, 1), 1u);
  EXPECT_EQ(line_of_period(lines, 2, 1), 3u);
  EXPECT_EQ(line_of_period(lines, 1, 4), std::nullopt);
  EXPECT_EQ(line_of_period(lines, 5, 4), 5u);
  EXPECT_EQ(list_end(lines, 1), 4u);
  // With no blank line left, the end is the size of the list.
  EXPECT_EQ(list_end(lines, 5), 6u);
}

// Two names are equal by names_equal exactly when their keys are.
TEST(NameKey, AgreesWithTheComparisonOfNames) {
  // Letter case, trailing blanks and line ends do not count, and a control byte counts as a blank.
  // Leading and doubled blanks do count, so " JO SMITH" and "JO  SMITH" are names of their own.
  const char* names[] = {
      "JO SMITH",    "jo smith\n",        "Jo Smith  ", "JO SMITH\r",       " JO SMITH",
      "JO  SMITH",   "JO SMITHS",         "\x8e\x84",   "\x8e\x84\n",       "",
      "JO\x1bSMITH", "jo\x07smith\x7f\n", "\x1b\x1b",   "\x1b[2J JO SMITH", " [2J JO SMITH"};
  for (const char* a : names) {
    // Every pair is tried in both orders, and each name with itself.
    for (const char* b : names) {
      EXPECT_EQ(name_key(a) == name_key(b), names_equal(a, b)) << a << "|" << b;
    }
  }
  // The loop only shows that key and comparison agree; these two lines pin down the key's own
  // text.
  EXPECT_EQ(name_key("jo smith  \n"), "JO SMITH");
  EXPECT_EQ(name_key("jo\x1bsmith\x07\n"), "JO SMITH");
}

TEST(NumberedFiles, ListsTheNamesOfNumbersByNumber) {
  TempDir dir;
  // 3.dat and 3.DAT are meant to be two files, so the temporary directory has to be on a file
  // system that tells case apart.
  for (const char* name :
       {"12.DAT", "3.dat", "03.DAT", "3.DAT", "x.DAT", ".DAT", "4.DATA", "1.usr"})
    dir.write(name, "");
  std::vector<std::string> names;
  std::vector<bool> door_spelled;
  for (const pool_io::NumberedFile& file : pool_io::numbered_files(dir.path, ".dat")) {
    names.push_back(file.name + "=" + std::to_string(file.number));
    door_spelled.push_back(file.door_spelling);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"3.DAT=3", "3.dat=3", "03.DAT=3", "12.DAT=12"}));
  // 3.dat counts as the door's spelling, since letter case is ignored. 03.DAT does not, because of
  // its leading zero, though its number is 3 as well.
  EXPECT_EQ(door_spelled, (std::vector<bool>{true, true, false, true}));
}

// An earlier season's line of a period stands before this season's: the last one is taken, of
// those with a mark a game at most, up to a blank line.
TEST(WinFile, TakesTheLastResultLineOfAPeriodBeforeABlankLine) {
  TempDir dir;
  dir.write("WIN.FIL", "1-12\r\n2-11\r\n1-22\r\n1-1111111111111111\r\n\r\n3-1\r\n1-21\r\n");
  const ReadResult<WinFile> win = read_win_file(dir.path);
  ASSERT_TRUE(win);
  EXPECT_EQ(win->result_line_of(1), 2u);
  EXPECT_EQ(win->result_line_of(2), 1u);
  EXPECT_EQ(win->result_line_of(3), std::nullopt);
  // The index of the blank line, where the list of results stops.
  EXPECT_EQ(win->results_end(), 4u);
  // The unnamed directory lives until the end of this statement, so the read looks into an empty
  // folder that still exists.
  EXPECT_EQ(read_win_file(TempDir().path).error().kind, Kind::MISSING);
}

TEST(TopPickList, NumbersTheLinesItGives) {
  TempDir dir;
  dir.write("top_pick.FIL", "AL,1,2,100\r\nNOT A RECORD\r\n\r\nBO,2,1,50\r\n");
  // FILE_END reads on past blank lines, and next_line gives lines that are no records too, so the
  // numbers match the file's lines, counted from 1.
  ReadResult<TopPickList> all = TopPickList::open(dir.path, TopPickEnd::FILE_END);
  ASSERT_TRUE(all);
  std::vector<std::string> lines;
  while (auto line = all->next_line()) lines.push_back(std::to_string(all->line_number()) + *line);
  // The bare "3" is the blank line: its number followed by empty text.
  EXPECT_EQ(lines, (std::vector<std::string>{"1AL,1,2,100", "2NOT A RECORD", "3", "4BO,2,1,50"}));
  ReadResult<TopPickList> listing = TopPickList::open(dir.path, TopPickEnd::BLANK_LINE);
  ASSERT_TRUE(listing);
  EXPECT_EQ(listing->next()->name, "AL");
  // next gives records only, so it passes "NOT A RECORD", then ends at the blank line; BO behind
  // it is not listed.
  EXPECT_EQ(listing->next(), std::nullopt);
  EXPECT_EQ(TopPickList::open(TempDir().path, TopPickEnd::FILE_END).error().kind, Kind::MISSING);
}

}  // namespace
}  // namespace qpool
