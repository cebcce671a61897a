/*
 * Plays calls from several nodes at once on one shared pool, then compares the door's scoring with
 * a separate count. Worker threads loop through caller_of, picks_of and one_call until time is up,
 * noting under a mutex the picks each caller saw saved. After the threads have joined, the .usr
 * files are read back and compared with those notes, and then update scores the period. The same
 * saved picks give the lines TOP_PICK.FIL must gain, measured against copies of the score files
 * read before the first call.
 */
#include "support/many_nodes.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/demo_call.hpp"
#include "support/drop_file_text.hpp"
#include "support/line_run.hpp"
#include "support/pool_versions.hpp"

namespace qpool::test {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Typed into the update and also used by correct(), so the door and the test score against the
// same results. The four games here are assumed by picks_of and by the percentage in the expected
// lines.
constexpr std::string_view kResults = "1T22";
const char* const kKnown[] = {"LEE MARSH", "PAT OKAFOR", "ROBIN HALE"};

// Reads n as base-3 digits, lowest first, one per game. Node 1 on call 1 passes 38, whose digits
// 2, 0, 1, 1 give "T122"; the patterns repeat after 81 values.
std::string picks_of(unsigned n) {
  std::string picks;
  for (int game = 0; game < 4; ++game, n /= 3) picks += "12T"[n % 3];
  return picks;
}

// One node's callers: its own known player (nodes 0 to 2) every other call, new callers between,
// each new caller coming back once later.
std::string caller_of(int node, int call) {
  // On node 0, calls 0 and 2 are the known player, while calls 1 and 3 both give "NODE 0 CALLER
  // 0". No name is shared between nodes, so one caller's calls never overlap and the last picks
  // noted are the last ones saved.
  if (node < 3 && call % 2 == 0) return kKnown[node];
  return "NODE " + std::to_string(node) + " CALLER " + std::to_string(call / 4);
}

// One call: picks, Y, Q; true when the pickmasters showed, that is the picks were saved.
::testing::AssertionResult one_call(const DemoPool& pool, int node, const std::string& name,
                                    const std::string& picks) {
  // Each node has its own drop file, so a call starting on one node can't overwrite another's
  // caller.
  const std::string drop = "node" + std::to_string(node) + "/DOOR.SYS";
  pool.write(drop, DoorSys::remote("COM1:", name).text());
  LineRun run({.dir = pool.path(),
               .args = {"--drop-file=" + drop, "PORT:F:1"},
               .env = {},
               .line = CallerLine::SOCKET_ON_STDIO});
  if (auto reached = reach_make_selections(run); !reached) return reached;
  run.type(picks);
  if (!run.wait_for("IS THE INFORMATION CORRECT?")) return ::testing::AssertionFailure() << name;
  run.type("Y");
  if (!run.wait_for("M A I N     M E N U")) return ::testing::AssertionFailure() << name;
  run.type("Q");
  if (!run.wait_for("P I C K M A S T E R", 150s)) {
    return ::testing::AssertionFailure() << name << ": no pickmasters\n" << run.screen().text();
  }
  run.type(" ");
  const PtyExit end = run.wait_exit();
  if (end.code != 0) return ::testing::AssertionFailure() << name << ": " << run.errors();
  return ::testing::AssertionSuccess();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Compares game by game up to the shorter string: "1122" scores 3 against "1T22", and a player
// without picks scores 0.
int correct(const std::string& picks) {
  int n = 0;
  for (std::size_t g = 0; g < kResults.size() && g < picks.size(); ++g)
    n += picks[g] == kResults[g];
  return n;
}

// The update of period 3 by the pool's updater.
::testing::AssertionResult update(const DemoPool& pool) {
  pool.write("POOL.CFG", "W\r\n3\r\nDANA WHITLOCK\r\nF\r\n");
  LineRun run({.dir = pool.path(), .args = {"DOOR.SYS", "PORT:F:1"}, .env = {}});
  if (!run.wait_for("(1,2,T,U,Q)", 30s)) return ::testing::AssertionFailure() << "no update";
  run.type(kResults);
  if (!run.wait_for("IS THE INFORMATION CORRECT?")) return ::testing::AssertionFailure();
  run.type("Y");
  const PtyExit end = run.wait_exit();
  if (end.code != 0) return ::testing::AssertionFailure() << "update: " << run.errors();
  return ::testing::AssertionSuccess();
}

}  // namespace

::testing::AssertionResult many_nodes_play_and_score(int nodes, std::chrono::seconds play_for) {
  DemoPool pool("COM1:");
  const std::string top_before = pool.read("TOP_PICK.FIL");
  const std::string win_before = pool.read("WIN.FIL");
  std::mutex hold;
  std::map<std::string, std::string> confirmed;  // each caller's last saved picks
  std::vector<std::string> failures;
  const auto until = Clock::now() + play_for;
  run_side_by_side(nodes, nodes, [&](int node) {
    // The time is checked only between calls, so a call already begun runs to its end.
    for (int call = 0; Clock::now() < until; ++call) {
      const std::string name = caller_of(node, call);
      const std::string picks = picks_of(static_cast<unsigned>(node * 31 + call * 7));
      const ::testing::AssertionResult done = one_call(pool, node, name, picks);
      // Taken after the call has ended; held any earlier, it would make the nodes play one at a
      // time.
      const std::lock_guard lock(hold);
      if (!done) {
        failures.push_back(done.message());
        return;
      }
      confirmed[name] = picks;
    }
  });
  if (!failures.empty()) return ::testing::AssertionFailure() << failures.front();
  // Every player in one file, holding the last picks the caller saw saved.
  std::map<std::string, std::string> saved;
  for (const auto& [file, bytes] : pool.files()) {
    if (!file.ends_with(".usr")) continue;
    const auto lines = lines_of(bytes);
    if (lines.empty()) return ::testing::AssertionFailure() << file << " is empty";
    if (saved.contains(lines[0])) return ::testing::AssertionFailure() << lines[0] << " twice";
    // Entered before the picks are looked for, so a player without a line for period 3 still
    // counts as present, with empty picks.
    saved[lines[0]] = "";
    for (const std::string& line : lines) {
      if (line.starts_with("3-")) saved[lines[0]] = line.substr(2);
    }
  }
  for (const auto& [name, picks] : confirmed) {
    if (!saved.contains(name)) return ::testing::AssertionFailure() << name << " has no file";
    if (saved[name] != picks) {
      return ::testing::AssertionFailure()
             << name << " saw " << picks << " saved, has " << saved[name];
    }
  }
  if (auto scored = update(pool); !scored) return scored;
  // The count made here: the best count of the period and everyone who has it.
  int best = 0;
  for (const auto& [name, picks] : saved) best = std::max(best, correct(picks));
  std::multiset<std::string> expected;
  for (const auto& [name, picks] : saved) {
    // Everyone tied at the best count gets a line, such as "name,3,3,75" for three right of four.
    // If nobody has a game right, no line is expected at all.
    if (best > 0 && correct(picks) == best) {
      expected.insert(name + ",3," + std::to_string(best) + "," + std::to_string(best * 100 / 4));
    }
  }
  const std::string top = pool.read("TOP_PICK.FIL");
  if (!top.starts_with(top_before)) return ::testing::AssertionFailure() << "TOP_PICK.FIL lost";
  const auto added = lines_of(top.substr(top_before.size()));
  // Compared as multisets: the order of the lines is free, but a line written twice fails.
  if (std::multiset<std::string>(added.begin(), added.end()) != expected) {
    std::string want;
    for (const std::string& line : expected) want += line + "\n";
    return ::testing::AssertionFailure() << "TOP_PICK.FIL gained:\n"
                                         << top.substr(top_before.size()) << "counted:\n"
                                         << want;
  }
  if (pool.read("WIN.FIL") != win_before + "3-" + std::string(kResults) + "\r\n") {
    return ::testing::AssertionFailure() << "WIN.FIL holds " << pool.read("WIN.FIL");
  }
  if (auto checked = pool_checks_clean(pool.path()); !checked) return checked;
  std::printf("%d nodes: %zu callers saved picks, %zu players, best %d of 4 by %zu\n", nodes,
              confirmed.size(), saved.size(), best, expected.size());
  return ::testing::AssertionSuccess();
}

}  // namespace qpool::test
