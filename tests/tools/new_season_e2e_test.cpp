// The real qpoolctl new-season beside the real door on a socket line, as a BBS runs them: refused
// while a call is in the door, then a new season, a call that picks period 1 and the update of
// its results.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>

#include "season_fixture.hpp"
#include "support/drop_file_text.hpp"
#include "support/line_run.hpp"

namespace qpool::test {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kMenu = "M A I N     M E N U";
constexpr std::string_view kConfirm = "IS THE INFORMATION CORRECT?";
constexpr std::string_view kPickmasters = "P I C K M A S T E R";
constexpr std::string_view kFarewell = "Thanks for playing";

class NewSeasonBesideTheDoor : public ::testing::Test {
 protected:
  NewSeasonBesideTheDoor() {
    season.write("GAME.CFG",
                 "THE QUORVANDALE FOOTBALL POOL\r\nDOOR.SYS\r\nTHE NIGHT OWL BBS\r\n\r\n\r\n1\r\n");
  }

  // The door for the caller `name`, on a socket as standard input and output.
  std::unique_ptr<LineRun> call(const std::string& name) {
    season.write("node1/DOOR.SYS", DoorSys::remote("COM1:", name).text(52, "\n"));
    return std::make_unique<LineRun>(LineOptions{.dir = season.path(),
                                                 .args = {"--drop-file=node1/DOOR.SYS", "X"},
                                                 .env = {},
                                                 .line = CallerLine::SOCKET_ON_STDIO});
  }
  // From the main menu: quits, past the pickmasters, to the end of the call.
  static void quit(LineRun& run) {
    run.type("Q");
    ASSERT_TRUE(run.wait_for(kPickmasters)) << run.screen().text();
    run.type(" ");
    ASSERT_TRUE(run.wait_for(kFarewell)) << run.screen().text();
    EXPECT_EQ(run.wait_exit().code, 0) << run.errors();
  }
  // The sysop puts `status` on POOL.CFG's first line.
  void set_status(char status) {
    std::string config = season.read("POOL.CFG");
    config[0] = status;
    season.write("POOL.CFG", config);
  }
  std::map<std::string, std::string> archived() const {
    std::map<std::string, std::string> files;
    for (const auto& [name, bytes] : season.files()) {
      if (name.starts_with("season-1/")) files[name] = bytes;
    }
    return files;
  }

  PlayedSeason season;
};

TEST_F(NewSeasonBesideTheDoor, IsRefusedWhileACallIsInTheDoorAndMadeOnceItHasLeft) {
  const auto run = call("ANN ARBOR");
  ASSERT_TRUE(run->wait_for(kMenu, 30s)) << run->screen().text() << run->errors();
  const auto before = season.files();
  const ToolRun refused = run_qpoolctl_in(season.path(), "new-season");
  EXPECT_EQ(refused.code, 1);
  EXPECT_EQ(refused.err,
            "qpoolctl new-season: a call is running in this pool (it holds qpool.run): run "
            "new-season when no node is in the door\n");
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(season.files(), before);
  quit(*run);

  const ToolRun made = run_qpoolctl_in(season.path(), "new-season");
  EXPECT_EQ(made.code, 0) << made.err;
  EXPECT_TRUE(
      made.out.starts_with("qpoolctl new-season: this season is put away in season-1/ "
                           "(4 schedules, 6 player files"))
      << made.out;
  EXPECT_EQ(season.read("POOL.CFG"), "L\r\n1\r\nPAT UPDATER\r\nF\r\n");
}

TEST_F(NewSeasonBesideTheDoor, IsFollowedByACallAndTheUpdateOfPeriodOne) {
  const std::string top_picks = season.read("TOP_PICK.FIL");
  const ToolRun made = run_qpoolctl_in(season.path(), "new-season");
  ASSERT_EQ(made.code, 0) << made.err;
  const auto last_season = archived();
  // The sysop puts the new season's schedules in and opens the pool.
  season.write("1.DAT", "WEEK 1\r\nRAMS,BEARS\r\nCOLTS,JETS\r\nEAGLES,GIANTS\r\n");
  season.write("2.DAT", "WEEK 2\r\nLIONS,PACKERS\r\n");
  set_status('U');

  // A player of the last season is a new player of this one.
  const auto picker = call("ANN ARBOR");
  ASSERT_TRUE(picker->wait_for(kMenu, 30s)) << picker->screen().text() << picker->errors();
  picker->type("M");
  ASSERT_TRUE(picker->wait_for("(1,2,T,Q)")) << picker->screen().text();
  picker->type("121");
  ASSERT_TRUE(picker->wait_for(kConfirm)) << picker->screen().text();
  picker->type("Y");
  ASSERT_TRUE(picker->wait_for(kMenu)) << picker->screen().text();
  picker->type("Q");
  // The pickmasters are the best ever: the last season's, from the TOP_PICK.FIL kept in place.
  ASSERT_TRUE(picker->wait_for(kPickmasters)) << picker->screen().text();
  EXPECT_TRUE(picker->wait_for("DEE EVANS")) << picker->screen().text();  // drawn after the heading
  picker->type(" ");
  ASSERT_TRUE(picker->wait_for(kFarewell)) << picker->screen().text();
  EXPECT_EQ(picker->wait_exit().code, 0) << picker->errors();
  EXPECT_EQ(season.read("0.usr"), "ANN ARBOR\r\n1-121\r\n");

  set_status('W');
  const auto updater = call("PAT UPDATER");
  ASSERT_TRUE(updater->wait_for("(1,2,T,U,Q)", 30s)) << updater->screen().text();
  updater->type("12T");
  ASSERT_TRUE(updater->wait_for(kConfirm)) << updater->screen().text();
  updater->type("Y");
  EXPECT_EQ(updater->wait_exit().code, 0) << updater->errors();

  EXPECT_EQ(season.read("POOL.CFG"), "U\r\n2\r\nPAT UPDATER\r\nF\r\n");
  EXPECT_EQ(season.read("win.fil"), "1-12T\r\n");  // made anew, in the door's spelling
  EXPECT_EQ(season.read("TOP_PICK.FIL"), top_picks + "ANN ARBOR,1,2,66\r\n");
  EXPECT_EQ(archived(), last_season);
  const ToolRun standings = run_qpoolctl_in(season.path(), "standings");
  EXPECT_EQ(standings.code, 0) << standings.err;
  EXPECT_NE(standings.out.find("Period 1 counted, 3 games\n"), std::string::npos) << standings.out;
  EXPECT_NE(standings.out.find("    1  ANN ARBOR                         3      2      66%\n"),
            std::string::npos)
      << standings.out;
}

}  // namespace
}  // namespace qpool::test
