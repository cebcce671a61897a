// The season of the in-process test once more, with the real door on pseudo-terminals the way a
// sysop runs it: local calls, several nodes at once where a BBS would have them. Three callers
// pick, the updater confirms, the pool's files end exactly as the season leaves them, and the last
// period ends the season with C. Waits are for what the screen shows, never for a fixed time.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/drop_file_text.hpp"
#include "support/pty_run.hpp"
#include "support/temp_dir.hpp"

namespace qpool::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr std::string_view kMenu = "M A I N     M E N U";
constexpr std::string_view kEntry = "(1,2,T,Q)";
constexpr std::string_view kConfirm = "IS THE INFORMATION CORRECT?";
constexpr std::string_view kResults = "(1,2,T,U,Q)";
constexpr std::string_view kAnyKey = "PRESS ANY KEY TO CONTINUE";
constexpr std::string_view kReturnKey = "Press Any Key To Return To The Main Menu";
constexpr std::string_view kFarewell = "Thanks for playing";

// A DOOR.SYS of a local call for the caller `name`, in the 52-line layout.
std::string door_sys(const std::string& name) { return DoorSys::local(name).text(); }

// One step of a caller's script: wait until the screen shows `wait`, then type `keys`.
struct Step {
  std::string_view wait;
  std::string keys;
};

// One caller on one node: the door on its own terminal, following its script.
struct Node {
  std::unique_ptr<PtyRun> run;
  std::vector<Step> steps;
  std::size_t next = 0;

  bool done() const { return next == steps.size(); }
  // Takes the next step if the screen is ready for it.
  void poll() {
    if (!done() && run->wait_for(steps[next].wait, 50ms)) run->type(steps[next++].keys);
  }
};

class SeasonOnTerminals : public ::testing::Test {
 protected:
  void SetUp() override {
    write("GAME.CFG", "THE QUORVANDALE POOL\r\nDOOR.SYS\r\nTHE TEST BBS\r\n\r\n\r\n0\r\n");
    write("POOL.CFG", "U\r\n1\r\nPAT UPDATER\r\nF\r\n");
    write("1.DAT", "Week 1\r\nRAMS,BEARS\r\nCOLTS,JETS\r\nEAGLES,GIANTS\r\n");
    write("2.DAT", "Week 2\r\nLIONS,PACKERS\r\nBILLS,DOLPHINS\r\n");
  }
  void write(const std::string& file, const std::string& text) { dir_.write(file, text); }
  std::string read(const std::string& file) const { return dir_.read(file); }
  // The sysop closes the period for picks.
  void await_results() {
    std::string cfg = read("POOL.CFG");
    cfg[0] = 'W';
    write("POOL.CFG", cfg);
  }

  // Starts the door for `name`; the next caller's DOOR.SYS may be written once this one has been
  // read, which the title screen shows.
  Node start(const std::string& name, std::vector<Step> steps) {
    write("DOOR.SYS", door_sys(name));
    Node node{std::make_unique<PtyRun>(PtyOptions{.dir = dir_.path, .args = {}, .env = {}}),
              std::move(steps)};
    EXPECT_TRUE(node.run->wait_for("p r e s e n t s", 20s)) << name << node.run->output();
    return node;
  }

  // Plays every node's script at once until each is done or the time is up; false on a time-out.
  static bool drive(std::vector<Node>& nodes) {
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    auto all_done = [&] {
      for (const Node& n : nodes)
        if (!n.done()) return false;
      return true;
    };
    while (!all_done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      for (Node& n : nodes) n.poll();
    }
    return true;
  }

  // Plays the scripts, then waits for each door to end; the exit codes.
  static std::vector<int> play(std::vector<Node>& nodes) {
    drive(nodes);
    std::vector<int> codes;
    for (Node& n : nodes) {
      EXPECT_TRUE(n.done()) << "stuck before \"" << n.steps[n.next].wait << "\":\n"
                            << n.run->screen().text();
      codes.push_back(n.run->wait_exit(40s).code);
    }
    return codes;
  }

  TempDir dir_;
};

TEST_F(SeasonOnTerminals, IsPlayedScoredAndEnded) {
  // Period 1: three new callers pick on three nodes at once. A new caller's player file is
  // numbered when the picks are first saved, so they quit one after the other: AL JONES gets
  // 0.usr, BO BROWN 1.usr, CY GREEN 2.usr.
  std::vector<Node> period1;
  period1.push_back(start("AL JONES", {{kMenu, "M"}, {kEntry, "121"}, {kConfirm, "Y"}}));
  period1.push_back(start("BO BROWN", {{kMenu, "M"}, {kEntry, "122"}, {kConfirm, "\r"}}));
  period1.push_back(
      start("CY GREEN",
            {{kMenu, "M"}, {kEntry, "111"}, {kConfirm, "N"}, {kEntry, "2T1"}, {kConfirm, "Y"}}));
  ASSERT_TRUE(drive(period1));
  for (Node& n : period1) {
    ASSERT_TRUE(n.run->wait_for(kMenu, 20s)) << n.run->screen().text();
    n.run->type("Q");
    ASSERT_TRUE(n.run->wait_for(kFarewell, 20s)) << n.run->screen().text();
  }
  for (Node& n : period1) EXPECT_EQ(n.run->wait_exit(40s).code, 0);

  // The period awaits its results: a caller is turned away while the updater enters them.
  await_results();
  std::vector<Node> update1;
  update1.push_back(start("AL JONES", {}));
  update1.push_back(start("pat updater", {{kResults, "12T"}, {kConfirm, "Y"}}));
  EXPECT_EQ(play(update1), (std::vector<int>{0, 0}));
  EXPECT_EQ(read("POOL.CFG"), "U\r\n2\r\nPAT UPDATER\r\nF\r\n");

  // Period 2: a review of period 1 on the way, the pickmasters at every quit.
  std::vector<Node> period2;
  period2.push_back(start("AL JONES", {{kMenu, "R"},
                                       {"Enter the period to review:", "1\r"},
                                       {kReturnKey, " "},
                                       {kMenu, "M"},
                                       {kEntry, "12"},
                                       {kConfirm, "Y"},
                                       {kMenu, "Q"},
                                       {kAnyKey, " "}}));
  period2.push_back(
      start("BO BROWN", {{kMenu, "T"}, {kReturnKey, " "}, {kMenu, "Q"}, {kAnyKey, " "}}));
  period2.push_back(start(
      "CY GREEN", {{kMenu, "M"}, {kEntry, "21"}, {kConfirm, "Y"}, {kMenu, "Q"}, {kAnyKey, " "}}));
  EXPECT_EQ(play(period2), (std::vector<int>{0, 0, 0}));

  // The last period: no 3.DAT, so the season is complete.
  await_results();
  std::vector<Node> update2;
  update2.push_back(start("PAT UPDATER", {{kResults, "1u"}, {kConfirm, "Y"}}));
  EXPECT_EQ(play(update2), (std::vector<int>{0}));

  EXPECT_EQ(read("POOL.CFG"), "C\r\n3\r\nPAT UPDATER\r\nF\r\n");
  EXPECT_EQ(read("win.fil"), "1-12T\r\n2-1U\r\n");
  EXPECT_EQ(read("top_pick.fil"), "AL JONES,1,2,66\r\nBO BROWN,1,2,66\r\nAL JONES,2,1,50\r\n");
  EXPECT_EQ(read("0.usr"), "AL JONES\r\n1-121\r\n2-12\r\n");
  EXPECT_EQ(read("1.usr"), "BO BROWN\r\n1-122\r\n");
  EXPECT_EQ(read("2.usr"), "CY GREEN\r\n1-2T1\r\n2-21\r\n");
  EXPECT_FALSE(fs::exists(dir_ / "hold.fil"));
}

}  // namespace
}  // namespace qpool::test
