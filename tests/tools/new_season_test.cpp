// qpoolctl new-season: the season's files put away and POOL.CFG opened for the next, names in
// any case, a second season after the first, every refusal (leaving the folder as it was), and a
// run cut off at any step of its disk work, which loses no file and which the next run finishes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "disk/file_ops.hpp"
#include "pool/data/run_lock.hpp"
#include "season_fixture.hpp"
#include "support/child_wait.hpp"
#include "tools/new_season.hpp"

namespace qpool::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDoneMessage =
    "this season is put away in %s (4 schedules, 6 player files, WIN.FIL, a copy of "
    "TOP_PICK.FIL and POOL.CFG as it stood). POOL.CFG now says L, period 1: put the new "
    "season's schedules in, then set its first line to U to open the pool.";

std::string done_message(const fs::path& folder) {
  std::string message = kDoneMessage;
  return message.replace(message.find("%s"), 2, (folder / "").string());
}

// The folder once the season is put away: the season's files under season-1/, and in the pool
// the files that are not the season's (the drop file, the game's settings), TOP_PICK.FIL and
// the new POOL.CFG.
std::map<std::string, std::string> put_away(std::map<std::string, std::string> files,
                                            const std::string& folder,
                                            const std::string& new_config) {
  std::map<std::string, std::string> after;
  for (auto& [name, bytes] : files) {
    const bool stays = name == "GAME.CFG" || name == "DOOR.SYS" || name == "ERROR.FIL";
    if (!stays) after[folder + "/" + name] = bytes;
    if (stays || name == "TOP_PICK.FIL") after[name] = bytes;
  }
  after["POOL.CFG"] = new_config;
  return after;
}

class NewSeason : public ::testing::Test {
 protected:
  NewSeason() {
    season.write("GAME.CFG", "THE QUORVANDALE POOL\r\nDOOR.SYS\r\nTHE TEST BBS\r\n\r\n\r\n0\r\n");
    season.write("DOOR.SYS", "COM0:\r\n");
    season.write("ERROR.FIL", "Cannot read WIN.FIL file from GET_WIN function in GAMEREAD\r\n");
  }
  tools::NewSeasonResult start() { return tools::start_new_season(season.path()); }

  PlayedSeason season;
};

TEST_F(NewSeason, PutsTheSeasonAwayAndOpensTheNextAtPeriodOne) {
  const auto before = season.files();
  const tools::NewSeasonResult result = start();
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(result.message, done_message(season.path() / "season-1"));
  EXPECT_EQ(season.files(), put_away(before, "season-1", "L\r\n1\r\nPAT UPDATER\r\nF\r\n"));
  EXPECT_EQ(season.read("season-1/POOL.CFG"), "C\r\n5\r\nPAT UPDATER\r\nF\r\n");
  EXPECT_FALSE(fs::exists(season.path() / "season-1.new"));
  EXPECT_FALSE(fs::exists(season.path() / tools::kNewSeasonRecord));
}

// Only the first two lines change: the updater's and the sport's, and any after them, stay as
// the sysop wrote them, their line ends included.
// An update killed after it opened the next period (here the season's end) and before it
// removed its journal had finished: its journal does not hold the season back.
TEST_F(NewSeason, AJournalOfAnUpdateThatFinishedDoesNotHoldTheSeasonBack) {
  season.write("qpool.jnl", "QPOOL UPDATE JOURNAL\nPERIOD 4\nwin.fil LENGTH 0\n");
  const tools::NewSeasonResult result = start();
  EXPECT_EQ(result.code, 0) << result.message;
  EXPECT_EQ(season.read("POOL.CFG"), "L\r\n1\r\nPAT UPDATER\r\nF\r\n");
  // Put away with its season: the new season's POOL.CFG never meets it.
  EXPECT_FALSE(fs::exists(season.path() / "qpool.jnl"));
  EXPECT_EQ(season.read("season-1/qpool.jnl"),
            "QPOOL UPDATE JOURNAL\nPERIOD 4\nwin.fil LENGTH 0\n");
  EXPECT_EQ(start().code, 1) << "nothing is left to put away";
}

TEST_F(NewSeason, KeepsTheOtherLinesOfPoolCfgByteForByte) {
  struct Case {
    std::string before, after;
  } cases[] = {
      {"C\n5\nPAT UPDATER  \nH\n", "L\n1\nPAT UPDATER  \nH\n"},
      {"L\r\n12\r\nPAT UPDATER\r\nF", "L\r\n1\r\nPAT UPDATER\r\nF"},
      {"C\n7\r\nPAT UPDATER\nB\r\nA NOTE\r\n", "L\n1\r\nPAT UPDATER\nB\r\nA NOTE\r\n"},
  };
  for (const Case& c : cases) {
    PlayedSeason played;
    played.write("POOL.CFG", c.before);
    EXPECT_EQ(tools::start_new_season(played.path()).code, 0) << c.before;
    EXPECT_EQ(played.read("POOL.CFG"), c.after) << c.before;
    EXPECT_EQ(played.read("season-1/POOL.CFG"), c.before);
  }
}

// Run by root, as a sysop may by mistake: POOL.CFG stays the BBS user's, so that the door can
// still rewrite it.
TEST_F(NewSeason, RunByRootLeavesPoolCfgItsOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  const fs::path config = season.path() / "POOL.CFG";
  ASSERT_EQ(::chown(config.c_str(), 4242, 4343), 0);
  ASSERT_EQ(start().code, 0);
  struct stat st {};
  ASSERT_EQ(::stat(config.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 4242u);
  EXPECT_EQ(st.st_gid, 4343u);
  EXPECT_EQ(season.read("POOL.CFG"), "L\r\n1\r\nPAT UPDATER\r\nF\r\n");
}

// As the door finds them: every schedule and player file in any case (a name with a leading zero
// too, which the door never reads but which belongs to the season), WIN.FIL in any case, and
// POOL.CFG rewritten under its own name.
TEST_F(NewSeason, FindsTheSeasonsFilesWhateverTheirCase) {
  TempDir dir;
  dir.write("pool.cfg", "C\r\n3\r\nPAT UPDATER\r\nF\r\n");
  dir.write("1.dat", "WEEK 1\r\nA,B\r\n");
  dir.write("2.DAT", "WEEK 2\r\nA,B\r\n");
  dir.write("0.USR", "AL\r\n1-1\r\n");
  dir.write("07.usr", "OLD\r\n");
  dir.write("Win.Fil", "1-1\r\n2-2\r\n");
  dir.write("top_pick.FIL", "AL,1,1,100\r\n");
  dir.write("notes.txt", "mine\n");
  ASSERT_EQ(tools::start_new_season(dir.path).code, 0);
  for (const char* name :
       {"1.dat", "2.DAT", "0.USR", "07.usr", "Win.Fil", "top_pick.FIL", "pool.cfg"}) {
    EXPECT_TRUE(fs::is_regular_file(dir / "season-1" / name)) << name;
  }
  std::set<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir.path)) {
    left.insert(entry.path().filename().string());
  }
  EXPECT_EQ(left, (std::set<std::string>{"pool.cfg", "top_pick.FIL", "notes.txt", "qpool.run",
                                         "season-1"}));
  EXPECT_EQ(dir.read("pool.cfg"), "L\r\n1\r\nPAT UPDATER\r\nF\r\n");
}

// The next season, played and over, goes into season-2/; season-1/ stays as it was, and
// TOP_PICK.FIL, which both seasons appended to, stays in place with a copy in each.
TEST_F(NewSeason, ASecondNewSeasonMakesSeasonTwo) {
  ASSERT_EQ(start().code, 0);
  const auto first = season.files();
  season.write("1.DAT", "WEEK 1\r\nA,B\r\n");
  season.write("0.usr", "ZED\r\n1-1\r\n");
  season.write("WIN.FIL", "1-1\r\n");
  season.write("TOP_PICK.FIL", season.read("TOP_PICK.FIL") + "ZED,1,1,100\r\n");
  season.write("POOL.CFG", "C\r\n2\r\nPAT UPDATER\r\nF\r\n");
  const tools::NewSeasonResult second = start();
  ASSERT_EQ(second.code, 0) << second.message;
  EXPECT_NE(second.message.find("put away in " + (season.path() / "season-2/").string() +
                                " (1 schedule, 1 player file, WIN.FIL"),
            std::string::npos)
      << second.message;
  for (const auto& [name, bytes] : first) {
    if (name.starts_with("season-1/")) {
      EXPECT_EQ(season.read(name), bytes) << name;
    }
  }
  EXPECT_EQ(season.read("season-2/0.usr"), "ZED\r\n1-1\r\n");
  EXPECT_EQ(season.read("season-2/POOL.CFG"), "C\r\n2\r\nPAT UPDATER\r\nF\r\n");
  EXPECT_EQ(season.read("season-2/TOP_PICK.FIL"), season.read("TOP_PICK.FIL"));
  EXPECT_TRUE(season.read("TOP_PICK.FIL").ends_with("FAY GRAY,4,2,100\r\nZED,1,1,100\r\n"));
  EXPECT_EQ(season.read("POOL.CFG"), "L\r\n1\r\nPAT UPDATER\r\nF\r\n");
  EXPECT_FALSE(fs::exists(season.path() / "1.DAT"));
}

struct Refusal {
  const char* name;
  // Readies the folder; `call` is a call's hold of the run lock, for the test's length.
  std::function<void(PlayedSeason&, RunLock& call)> make;
  std::string says;
};

void PrintTo(const Refusal& c, std::ostream* out) { *out << c.name; }

class NewSeasonRefusal : public ::testing::TestWithParam<Refusal> {};

// Each refusal says why, with exit code 1, and changes nothing.
TEST_P(NewSeasonRefusal, SaysWhyAndChangesNothing) {
  PlayedSeason played;
  RunLock call;
  GetParam().make(played, call);
  const auto before = played.files();
  const tools::NewSeasonResult result = tools::start_new_season(played.path());
  EXPECT_EQ(result.code, 1);
  EXPECT_EQ(result.message, GetParam().says);
  EXPECT_EQ(played.files(), before);
  EXPECT_FALSE(fs::exists(played.path() / "season-1.new"));
  EXPECT_FALSE(fs::exists(played.path() / "season-1"));
}

void set_status(PlayedSeason& p, char status) {
  p.write("POOL.CFG", std::string(1, status) + "\r\n4\r\nPAT UPDATER\r\nF\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Refused, NewSeasonRefusal,
    ::testing::Values(
        Refusal{"WhileACallRuns",
                [](PlayedSeason& p, RunLock& call) { EXPECT_TRUE(call.share(p.path())); },
                "a call is running in this pool (it holds qpool.run): run new-season when no node "
                "is in the door"},
        Refusal{"WhileTheSeasonIsOpen", [](PlayedSeason& p, RunLock&) { set_status(p, 'U'); },
                "POOL.CFG's status is U: a new season starts once the season is over (C) or the "
                "door is locked (L)"},
        Refusal{"WhileResultsAreAwaited", [](PlayedSeason& p, RunLock&) { set_status(p, 'W'); },
                "POOL.CFG's status is W: a new season starts once the season is over (C) or the "
                "door is locked (L)"},
        Refusal{"WithAnUpdateJournal",
                [](PlayedSeason& p, RunLock&) { p.write("QPOOL.JNL", "QPOOL UPDATE JOURNAL\n"); },
                "qpool.jnl holds a results update that did not finish: let the updater run the "
                "update again first"},
        Refusal{"WithAnUpdateJournalOfThePeriodPoolCfgHolds",
                [](PlayedSeason& p, RunLock&) {
                  p.write("qpool.jnl", "QPOOL UPDATE JOURNAL\nPERIOD 5\nwin.fil LENGTH 0\n");
                },
                "qpool.jnl holds a results update that did not finish: let the updater run the "
                "update again first"},
        Refusal{"WithHoldFil",
                [](PlayedSeason& p, RunLock&) { p.write("hold.fil", "ANN ARBOR\r\n"); },
                "HOLD.FIL is there, left by a save of a player's picks that did not finish, and "
                "may hold that player's only copy: put it back as the player file it belongs "
                "to, or remove it"},
        Refusal{"WithoutPoolCfg",
                [](PlayedSeason& p, RunLock&) { fs::remove(p.path() / "POOL.CFG"); },
                "there is no POOL.CFG: this folder holds no pool"},
        Refusal{"WithPoolCfgProtected",
                [](PlayedSeason& p, RunLock&) {
                  fs::permissions(p.path() / "POOL.CFG", fs::perms(0444));
                },
                "POOL.CFG is write-protected, and a new season rewrites it"},
        Refusal{"BeforeAnyPeriodIsScored",
                [](PlayedSeason& p, RunLock&) { fs::remove(p.path() / "WIN.FIL"); },
                "no period of this season has been scored (there is no WIN.FIL): there is no "
                "season to put away"},
        Refusal{"WithARecordThatIsNotOne",
                [](PlayedSeason& p, RunLock&) { p.write("qpool.season", "something else\n"); },
                "qpool.season is not the record of a new season: remove it if no new season is "
                "being made, and run new-season again"},
        Refusal{"WhereTheRunLockCannotBeHad",
                [](PlayedSeason& p, RunLock&) {
                  fs::create_symlink(p.path() / "elsewhere", p.path() / "qpool.run");
                },
                "the run lock qpool.run cannot be had (Too many levels of symbolic links), so "
                "nothing tells whether a call is running"}),
    [](const auto& info) { return std::string(info.param.name); });

// A run cut off with season-1.new/ half filled, after which the sysop put a new 1.DAT in the
// pool: the next run stops rather than lose one of the two, and the one after finishes.
TEST_F(NewSeason, AFileMetTwiceHalfwayStopsTheRunUntilOneIsMoved) {
  const auto before = season.files();
  season.write("qpool.season", "QPOOL NEW SEASON\r\nseason-1\r\n");
  fs::create_directory(season.path() / "season-1.new");
  fs::copy_file(season.path() / "POOL.CFG", season.path() / "season-1.new/POOL.CFG");
  fs::rename(season.path() / "1.DAT", season.path() / "season-1.new/1.DAT");
  season.write("1.DAT", "NEXT SEASON'S WEEK 1\r\nA,B\r\n");
  const tools::NewSeasonResult stopped = start();
  EXPECT_EQ(stopped.code, 1);
  EXPECT_EQ(stopped.message,
            "both 1.DAT and season-1.new/1.DAT exist, and one would be lost: move one of them out "
            "of the way and run new-season again. Nothing is lost: once that is mended, "
            "new-season finishes season-1.");
  EXPECT_EQ(season.read("1.DAT"), "NEXT SEASON'S WEEK 1\r\nA,B\r\n");
  EXPECT_EQ(season.read("season-1.new/1.DAT"), before.at("1.DAT"));
  EXPECT_EQ(season.read("POOL.CFG"), "L\r\n5\r\nPAT UPDATER\r\nF\r\n") << "callers are kept out";

  fs::rename(season.path() / "1.DAT", season.path() / "next-1.DAT");
  const tools::NewSeasonResult finished = start();
  EXPECT_EQ(finished.code, 0);
  EXPECT_EQ(finished.message,
            "finished the new season cut off before; " + done_message(season.path() / "season-1"));
  auto expected = put_away(before, "season-1", "L\r\n1\r\nPAT UPDATER\r\nF\r\n");
  expected["next-1.DAT"] = "NEXT SEASON'S WEEK 1\r\nA,B\r\n";
  EXPECT_EQ(season.files(), expected);
}

// Where each of the season's files is, whole, after a cut-off: in the pool's folder or in one of
// the season's folders, never in two and never lost. TOP_PICK.FIL stays in the pool throughout,
// and POOL.CFG's bytes as the season left them are in the pool or in the copy.
void expect_nothing_lost(const std::map<std::string, std::string>& before,
                         const std::map<std::string, std::string>& after, int step) {
  for (const auto& [name, bytes] : before) {
    if (name == "POOL.CFG" || name == "TOP_PICK.FIL") continue;
    int found = 0;
    for (const std::string& place : {name, "season-1.new/" + name, "season-1/" + name}) {
      if (const auto it = after.find(place); it != after.end()) {
        EXPECT_EQ(it->second, bytes) << place << " cut off before disk step " << step;
        ++found;
      }
    }
    EXPECT_EQ(found, 1) << name << " cut off before disk step " << step;
  }
  EXPECT_EQ(after.at("TOP_PICK.FIL"), before.at("TOP_PICK.FIL")) << "step " << step;
  const std::string& config = before.at("POOL.CFG");
  const bool kept =
      after.at("POOL.CFG") == config ||
      (after.contains("season-1.new/POOL.CFG") && after.at("season-1.new/POOL.CFG") == config) ||
      (after.contains("season-1/POOL.CFG") && after.at("season-1/POOL.CFG") == config);
  EXPECT_TRUE(kept) << "POOL.CFG as it was, cut off before disk step " << step;
  const std::set<std::string> configs = {config, "L\r\n5\r\nPAT UPDATER\r\nF\r\n",
                                         "L\r\n1\r\nPAT UPDATER\r\nF\r\n"};
  EXPECT_TRUE(configs.contains(after.at("POOL.CFG"))) << after.at("POOL.CFG") << " step " << step;
}

constexpr int kCutOff = 77;

// The run in a child process that ends itself, as a kill would, just before its `step`th
// operation on the disk (an open, a write, a flush, a rename...); its exit code.
int run_cut_off_at(const fs::path& dir, int step) {
  const pid_t pid = fork();
  if (pid == 0) {
    alarm(60);
    int done = 0;
    disk::set_file_fault_for_test([&](disk::FileOp) {
      if (++done == step) _exit(kCutOff);
      return 0;
    });
    _exit(tools::start_new_season(dir).code);
  }
  return test::exit_code_within(pid, std::chrono::seconds(60));
}

TEST(NewSeasonCutOff, AtAnyStepLosesNoFileAndTheNextRunFinishesTheSeason) {
  PlayedSeason uncut;
  ASSERT_EQ(tools::start_new_season(uncut.path()).code, 0);
  const auto finished = uncut.files();
  int step = 1;
  for (;; ++step) {
    PlayedSeason season;
    const auto before = season.files();
    const int code = run_cut_off_at(season.path(), step);
    if (code == 0) {
      EXPECT_EQ(season.files(), finished);  // the run had no more steps than these
      break;
    }
    ASSERT_EQ(code, kCutOff) << "step " << step;
    expect_nothing_lost(before, season.files(), step);
    const bool all_done = season.files() == finished;  // cut off in its last flush
    const tools::NewSeasonResult next = tools::start_new_season(season.path());
    if (all_done) {
      EXPECT_EQ(next.message,
                "no period of this season has been scored (there is no WIN.FIL): there is no "
                "season to put away (the last one put away is in season-1/)");
      EXPECT_EQ(season.files(), finished);
      continue;
    }
    ASSERT_EQ(next.code, 0) << "after a cut-off before step " << step << ": " << next.message;
    EXPECT_EQ(season.files(), finished) << "after a cut-off before step " << step;
    EXPECT_FALSE(fs::exists(season.path() / "season-1.new")) << step;
    EXPECT_FALSE(fs::exists(season.path() / tools::kNewSeasonRecord)) << step;
  }
  // The record, the copies and the moves: a run is many steps, each of them cut off once here.
  EXPECT_GT(step, 15);
}

}  // namespace
}  // namespace qpool::test
