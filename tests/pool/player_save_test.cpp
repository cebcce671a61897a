#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "disk/file_ops.hpp"
#include "pool_fixture.hpp"

namespace qpool {
namespace {

using test::exit_code_of;
using test::PoolTest;

class PlayerSave : public PoolTest {
 protected:
  PlayerSave() { s.config.current_period = 4; }
  void player(int n, const std::string& text) { dir.write(std::to_string(n) + ".usr", text); }
  // The caller as the start of the run leaves them: found (or not) with the period's picks.
  void start(const std::string& name) {
    caller(name);
    s.player = PlayerState{};
    IS_PLAYER_NEW(s);
  }
  void confirm(const std::string& pick_line) {
    s.player.pick_line = pick_line;
    s.player.has_picks = 'Y';
  }
};

TEST_F(PlayerSave, ANewCallerWithoutPicksGetsTheNameLineAlone) {
  for (int n = 0; n < 5; ++n) player(n, "P" + std::to_string(n) + "\r\n");
  start("NEW ONE");
  SAVEPICKS(s);
  EXPECT_EQ(dir.read("5.usr"), "NEW ONE\r\n");
  start("new one");
  EXPECT_EQ(s.player.player_is_new, 'N');
  EXPECT_EQ(s.player.OLDUSER, "5.usr");
}

TEST_F(PlayerSave, ANewCallersPicksFollowTheName) {
  start("NEW ONE");
  confirm("4-12T\n");
  SAVEPICKS(s);
  EXPECT_EQ(dir.read("0.usr"), "NEW ONE\r\n4-12T\r\n");
}

TEST_F(PlayerSave, PicksAreAppendedOrReplacedWhereTheyStand) {
  struct Case {
    std::string before, pick_line, after;
  } cases[] = {
      // a period not yet in the file: appended at the end
      {"ME\r\n3-11\r\n", "4-2T\n", "ME\r\n3-11\r\n4-2T\r\n"},
      // a period in the file: only that line changes
      {"ME\r\n3-11\r\n4-11\r\n5-22\r\n", "4-2T\n", "ME\r\n3-11\r\n4-2T\r\n5-22\r\n"},
      // a stored line of another length is written whole in its place
      {"ME\r\n4-1111\r\n5-22\r\n", "4-2T\n", "ME\r\n4-2T\r\n5-22\r\n"},
      {"ME\r\n4-1\r\n5-22\r\n", "4-2T2\n", "ME\r\n4-2T2\r\n5-22\r\n"},
      // a last line without its line end: another line never runs into it
      {"ME\r\n3-11", "4-2T\n", "ME\r\n3-11\r\n4-2T\r\n"},
      // a blank line: a rewrite drops it and what follows
      {"ME\r\n4-11\r\n\r\n6-22\r\n", "4-2T\n", "ME\r\n4-2T\r\n"},
      // ... and an appended line goes before it, where readers find it
      {"ME\r\n3-11\r\n\r\n6-22\r\n", "4-2T\n", "ME\r\n3-11\r\n4-2T\r\n\r\n6-22\r\n"},
      // bare LF lines come back as CR LF
      {"ME\n4-11\n", "4-22\n", "ME\r\n4-22\r\n"},
  };
  for (const Case& c : cases) {
    player(0, c.before);
    start("ME");
    confirm(c.pick_line);
    SAVEPICKS(s);
    EXPECT_EQ(dir.read("0.usr"), c.after) << c.before;
    EXPECT_FALSE(dir.has("hold.fil"));
    start("ME");
    EXPECT_EQ(s.player.pick_line, c.pick_line) << c.before;
  }
}

TEST_F(PlayerSave, QuittingWithoutChangesLeavesTheFileAsItWas) {
  for (const std::string before : {"ME\r\n4-12\r\n5-TT\r\n", "ME\r\n3-11\r\n4-12", "ME\r\n"}) {
    player(0, before);
    start("ME");
    SAVEPICKS(s);
    EXPECT_EQ(dir.read("0.usr"), before);
  }
}

// POOL.CFG is read again at the save: the sysop may have closed the period, or another node's
// update scored it, while the caller was in the pool.
TEST_F(PlayerSave, PicksOfAPeriodClosedMeanwhileAreNotSaved) {
  const std::string told = "your new picks were not saved";
  struct Case {
    std::string status;
    int period;
    bool saved;
  } cases[] = {
      {"U", 4, true},   // still open
      {"W", 4, false},  // closed by the sysop, awaiting its results
      {"L", 4, false},  // the pool locked
      {"U", 5, false},  // scored by another node, the next period open
      {"C", 5, false},  // scored, and the season over
  };
  for (const Case& c : cases) {
    pool_cfg(c.status, c.period);
    player(0, "ME\r\n3-11\r\n4-22\r\n");
    start("ME");
    confirm("4-1T\n");
    sent();
    SAVEPICKS(s);
    const std::string label = c.status + " " + std::to_string(c.period);
    EXPECT_EQ(dir.read("0.usr"), c.saved ? "ME\r\n3-11\r\n4-1T\r\n" : "ME\r\n3-11\r\n4-22\r\n")
        << label;
    EXPECT_EQ(sent().find(told) != std::string::npos, !c.saved) << label;
    // A new caller still gets his file, without the picks.
    std::filesystem::remove(dir.path / "1.usr");
    start("NEW ONE");
    confirm("4-1T\n");
    SAVEPICKS(s);
    EXPECT_EQ(dir.read("1.usr"), c.saved ? "NEW ONE\r\n4-1T\r\n" : "NEW ONE\r\n") << label;
  }
}

TEST_F(PlayerSave, APeriodClosedMeanwhileSaysNothingWhenThePicksAreAsSaved) {
  pool_cfg("W", 4);
  player(0, "ME\r\n4-22\r\n");
  start("ME");
  sent();
  SAVEPICKS(s);
  EXPECT_EQ(dir.read("0.usr"), "ME\r\n4-22\r\n");
  EXPECT_EQ(sent().find("not saved"), std::string::npos);
}

TEST_F(PlayerSave, PicksTakenBackAreNeverWrittenOverTheStoredLine) {
  player(0, "ME\r\n4-12\r\n");
  start("ME");
  s.player.has_picks = 'N';
  s.player.pick_line.clear();
  SAVEPICKS(s);
  EXPECT_EQ(dir.read("0.usr"), "ME\r\n4-12\r\n");
}

TEST_F(PlayerSave, ANameOverTwentyEightCharactersIsKeptWholeAndFoundAgain) {
  const std::string name(40, 'N');
  start(name);
  confirm("4-1\n");
  SAVEPICKS(s);
  EXPECT_EQ(dir.read("0.usr"), name + "\r\n4-1\r\n");
  start(name.substr(0, 28));
  EXPECT_EQ(s.player.player_is_new, 'Y');
  start(name);
  EXPECT_EQ(s.player.player_is_new, 'N');
}

// The BBS's ESC[2J and BEL in a new caller's name: the player file holds blanks in their place,
// so no other caller's screen and no tool gets them from the pool's files.
TEST_F(PlayerSave, ANewCallersControlBytesAreStoredAsBlanks) {
  start("JO\x1b[2J\x07SMITH\x7f\xff\x8e");
  confirm("4-1\n");
  SAVEPICKS(s);
  EXPECT_EQ(dir.read("0.usr"), "JO [2J SMITH \xff\x8e\r\n4-1\r\n");
  start("JO\x1b[2J\x07SMITH\x7f\xff\x8e");
  EXPECT_EQ(s.player.player_is_new, 'N');
  EXPECT_EQ(s.player.pick_line, "4-1\n");
}

// A player file written before control bytes were blanked holds the BBS's bytes: its player still
// finds it, gets its picks, and the save leaves its name line as it stands.
TEST_F(PlayerSave, AFileWhoseNameHoldsControlBytesKeepsItsPlayer) {
  player(0, "A\r\n");
  player(1, "JO\x1b[2JSMITH\x07\r\n3-11\r\n4-12\r\n");
  start("JO\x1b[2JSMITH\x07");
  EXPECT_EQ(s.player.player_is_new, 'N');
  EXPECT_EQ(s.player.OLDUSER, "1.usr");
  EXPECT_EQ(s.player.pick_line, "4-12\n");
  confirm("4-21\n");
  SAVEPICKS(s);
  EXPECT_EQ(dir.read("1.usr"), "JO\x1b[2JSMITH\x07\r\n3-11\r\n4-21\r\n");
  EXPECT_FALSE(dir.has("2.usr"));
}

// The same, when an older door on another node saved the caller's first file while this call was
// under way: the save finds that file rather than making a second one.
TEST_F(PlayerSave, AFileWithControlBytesSavedMeanwhileOnAnotherNodeIsTheCallersOwn) {
  start("JO\x07SMITH");
  ASSERT_EQ(s.player.player_is_new, 'Y');
  player(0, "JO\x07SMITH\r\n3-11\r\n");
  confirm("4-22\n");
  SAVEPICKS(s);
  EXPECT_EQ(dir.read("0.usr"), "JO\x07SMITH\r\n3-11\r\n4-22\r\n");
  EXPECT_FALSE(dir.has("1.usr"));
}

TEST_F(PlayerSave, AnEmptyPickLineNeverBecomesABlankLine) {
  player(0, "ME\r\n3-11\r\n");
  start("ME");
  confirm("");
  SAVEPICKS(s);
  EXPECT_EQ(dir.read("0.usr"), "ME\r\n3-11\r\n");
}

TEST_F(PlayerSave, ANewCallerWhoseNumberWasTakenMeanwhileGetsTheNextFreeOne) {
  player(0, "A\r\n");
  start("NEW ONE");
  ASSERT_EQ(s.player.OLDUSER, "1.usr");
  player(1, "OTHER NODE\r\n");  // another node saved its new caller first
  confirm("4-11\n");
  SAVEPICKS(s);
  EXPECT_EQ(dir.read("1.usr"), "OTHER NODE\r\n");
  EXPECT_EQ(dir.read("2.usr"), "NEW ONE\r\n4-11\r\n");
  EXPECT_EQ(s.player.OLDUSER, "2.usr");
}

TEST_F(PlayerSave, TheSameCallerSavedMeanwhileOnAnotherNodeKeepsOneFile) {
  start("TWICE");
  player(0, "TWICE\r\n3-11\r\n");
  confirm("4-22\n");
  SAVEPICKS(s);
  EXPECT_EQ(dir.read("0.usr"), "TWICE\r\n3-11\r\n4-22\r\n");
  EXPECT_FALSE(dir.has("1.usr"));
  EXPECT_EQ(s.player.player_is_new, 'N');
}

TEST_F(PlayerSave, ThePlayersOwnSpellingOfTheFileNameIsKept) {
  dir.write("0.USR", "ME\r\n4-11\r\n");
  start("ME");
  confirm("4-22\n");
  SAVEPICKS(s);
  EXPECT_EQ(dir.read("0.USR"), "ME\r\n4-22\r\n");
  EXPECT_FALSE(dir.has("0.usr"));
}

TEST_F(PlayerSave, ANewCallerWhenEveryNumberIsTakenPlaysButIsFileError13AtSave) {
  for (int n = 0; n <= 65534; ++n) player(n, "P\r\n");
  start("NEW ONE");
  EXPECT_EQ(s.player.OLDUSER, "");
  EXPECT_EQ(s.player.player_is_new, 'Y');
  confirm("4-11\n");
  EXPECT_EQ(exit_code_of([&] { SAVEPICKS(s); }), 1);
  EXPECT_EQ(error_code_written(), 13);
  EXPECT_FALSE(dir.has("65535.usr"));
  EXPECT_FALSE(dir.has("hold.fil"));
}

// Sets or clears the immutable attribute of a file (root on a file system that has it).
bool set_immutable(const std::filesystem::path& path, bool on) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  int flags = 0;
  bool ok = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
  ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  if (fd >= 0) ::close(fd);
  return ok;
}

TEST_F(PlayerSave, AFailedRenameSaysSoAndKeepsTheOldFile) {
  player(0, "ME\r\n4-11\r\n");
  start("ME");
  confirm("4-22\n");
  disk::set_file_fault_for_test(
      [](disk::FileOp op) { return op == disk::FileOp::RENAME ? EIO : 0; });
  const int code = exit_code_of([&] { SAVEPICKS(s); });
  disk::set_file_fault_for_test(nullptr);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(sent(), "FILE RENAME ERROR");
  EXPECT_EQ(dir.read("0.usr"), "ME\r\n4-11\r\n");
  const auto temps = temp_files();
  ASSERT_EQ(temps.size(), 1u);
  EXPECT_EQ(dir.read(temps[0]), "ME\r\n4-22\r\n");  // the new picks are not lost
  EXPECT_FALSE(s.lock.held());
}

TEST_F(PlayerSave, AnImmutablePlayerFileIsNotReplaced) {
  player(0, "ME\r\n4-11\r\n");
  start("ME");
  confirm("4-22\n");
  if (!set_immutable(dir.path / "0.usr", true)) GTEST_SKIP() << "no immutable files here";
  const int code = exit_code_of([&] { SAVEPICKS(s); });
  set_immutable(dir.path / "0.usr", false);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(sent(), "FILE DELETE ERROR");  // the old file is the step that fails
  EXPECT_EQ(dir.read("0.usr"), "ME\r\n4-11\r\n");
  EXPECT_TRUE(temp_files().empty());
  EXPECT_FALSE(s.lock.held());
}

TEST_F(PlayerSave, APlayerFileThatIsNoFileIsFileError10) {
  std::filesystem::create_directory(dir.path / "0.usr");
  s.player.OLDUSER = "0.usr";
  s.player.player_is_new = 'N';
  confirm("4-22\n");
  EXPECT_EQ(exit_code_of([&] { SAVEPICKS(s); }), 1);
  EXPECT_EQ(error_code_written(), 10);
}

TEST_F(PlayerSave, AFailedWriteKeepsTheOldFile) {
  player(0, "ME\r\n4-11\r\n");
  start("ME");
  confirm("4-22\n");
  // The new copy finds the disk full; ERROR.FIL, written after it, finds room again.
  disk::set_file_fault_for_test([writes = 0](disk::FileOp op) mutable {
    return op == disk::FileOp::WRITE && ++writes == 1 ? ENOSPC : 0;
  });
  const int code = exit_code_of([&] { SAVEPICKS(s); });
  disk::set_file_fault_for_test(nullptr);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(error_code_written(), 14);
  EXPECT_EQ(dir.read("0.usr"), "ME\r\n4-11\r\n");
  EXPECT_TRUE(temp_files().empty());
}

}  // namespace
}  // namespace qpool
