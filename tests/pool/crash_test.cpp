// A process killed at any moment of a save or a results update leaves every player file and
// POOL.CFG whole: the old version or the new one, never part of one; and the results files as
// the updates that finished wrote them, once the next update has run.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <random>
#include <regex>
#include <set>
#include <thread>

#include "pool/update_journal.hpp"
#include "pool_fixture.hpp"
#include "processes.hpp"

namespace qpool {
namespace {

using test::TempDir;

constexpr int kRegulars = 6;
constexpr int kPeriods = 20;
constexpr int kNewNames = 40;

std::string marks_of(unsigned v) {
  std::string marks;
  for (int k = 0; k < 5; ++k, v = v * 1103515245u + 12345u) marks += "12T"[(v >> 16) % 3];
  return marks;
}

std::string regular(int k) { return "REGULAR " + std::to_string(k); }

// Every regular player has a line for every period, so each of their saves replaces a line.
void seed_pool(const TempDir& dir) {
  dir.write("POOL.CFG", "U\r\n1\r\nJO SYSOP\r\nF\r\n");
  for (int p = 1; p <= kPeriods; ++p) {
    std::string schedule = "WEEK " + std::to_string(p) + "\r\n";
    for (int g = 1; g <= 5; ++g) schedule += "AWAY,HOME\r\n";
    dir.write(std::to_string(p) + ".DAT", schedule);
  }
  for (int k = 0; k < kRegulars; ++k) {
    std::string text = regular(k) + "\r\n";
    for (int p = 1; p <= kPeriods; ++p) text += std::to_string(p) + "-11111\r\n";
    dir.write(std::to_string(k) + ".usr", text);
  }
}

// Once a season is complete the sysop starts the next one at period 1, replacing POOL.CFG whole.
void start_next_season(const std::filesystem::path& dir) {
  std::ifstream config(dir / "POOL.CFG");
  if (config.get() != 'C') return;
  std::ofstream(dir / "season.tmp") << "U\r\n1\r\nJO SYSOP\r\nF\r\n";
  std::filesystem::rename(dir / "season.tmp", dir / "POOL.CFG");
}

// The child: saves of regular and new callers and results updates, period after period and
// season after season, until it is killed.
int saves_and_updates(const std::filesystem::path& dir, unsigned seed) {
  for (unsigned i = seed;; ++i) {
    const std::string period = std::to_string(i * 7 % kPeriods + 1);
    test::save_picks_as(dir, regular(static_cast<int>(i % kRegulars)),
                        period + "-" + marks_of(i) + "\n");
    if (i % 3 == 0) {
      test::save_picks_as(dir, "NEW " + std::to_string(i % kNewNames),
                          period + "-" + marks_of(i + 1) + "\n");
    }
    if (i % 5 == 0) {
      start_next_season(dir);
      test::update_period(dir, marks_of(i + 2));
    }
  }
}

const std::regex kPickLine("[0-9]+-[12T]{5}\r\n");

// A player file as some complete save wrote it.
void expect_whole_player_file(const std::string& text, const std::string& file) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find("\r\n", at);
    ASSERT_NE(end, std::string::npos) << file << " ends inside a line: " << text;
    lines.push_back(text.substr(at, end + 2 - at));
    at = end + 2;
  }
  ASSERT_GE(lines.size(), 2u) << file << ": " << text;
  const bool is_regular = lines[0].starts_with("REGULAR ");
  ASSERT_TRUE(is_regular || lines[0].starts_with("NEW ")) << file << ": " << text;
  if (is_regular) {
    ASSERT_EQ(lines.size(), kPeriods + 1u) << file << ": " << text;
  }
  std::set<int> periods;
  for (std::size_t n = 1; n < lines.size(); ++n) {
    ASSERT_TRUE(std::regex_match(lines[n], kPickLine)) << file << ": " << text;
    ASSERT_TRUE(periods.insert(period_of_line(lines[n])).second) << file << ": " << text;
  }
}

void expect_whole_pool(const TempDir& dir) {
  static const std::regex pool_cfg("[UC]\r\n[0-9]+\r\nJO SYSOP\r\nF\r\n");
  ASSERT_TRUE(std::regex_match(dir.read("POOL.CFG"), pool_cfg)) << dir.read("POOL.CFG");
  int n = 0;
  for (; dir.has(std::to_string(n) + ".usr"); ++n) {
    expect_whole_player_file(dir.read(std::to_string(n) + ".usr"), std::to_string(n) + ".usr");
  }
  ASSERT_GE(n, kRegulars);
}

// The lines of a file written in CR LF lines, without their line ends.
std::vector<std::string> dos_lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find("\r\n", at);
    EXPECT_NE(end, std::string::npos) << "a line cut short: " << text;
    if (end == std::string::npos) break;
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

int next_period(int period) { return period % kPeriods + 1; }

// The period of the update that did not finish, as its journal names it; 0 without one.
int unfinished_period(const TempDir& dir) {
  if (!dir.has("qpool.jnl")) return 0;
  const auto journal = parse_journal(dir.read("qpool.jnl"));
  EXPECT_TRUE(journal) << dir.read("qpool.jnl");
  return journal ? journal->period : 0;
}

// WIN.FIL holds the periods season after season, each once, in order: an update cut short and
// run again leaves its line once, and no earlier season's line is lost. POOL.CFG holds the period
// after the last line, or still the last line's period while its update is unfinished.
void expect_seasons_in_order(const TempDir& dir, std::vector<int>& win_periods) {
  int expected = 1;
  for (const std::string& line : dos_lines(dir.read("win.fil"))) {
    win_periods.push_back(period_of_line(line));
    ASSERT_EQ(win_periods.back(), expected) << dir.read("win.fil");
    expected = next_period(expected);
  }
  const std::string config = dir.read("POOL.CFG");
  const int period = std::stoi(config.substr(3));
  const int last = win_periods.empty() ? 0 : win_periods.back();
  if (config[0] == 'C') {
    ASSERT_EQ(period, kPeriods + 1) << config << dir.read("win.fil");
  } else if (period != next_period(last)) {
    ASSERT_EQ(period, last) << config << dir.read("win.fil");
    ASSERT_EQ(unfinished_period(dir), last) << config << dir.read("win.fil");
  }
}

// TOP_PICK.FIL holds one run of records for each period scored, nobody twice in a run, in the
// order of WIN.FIL's lines; the last run may belong to the update that did not finish.
void expect_one_run_of_records_per_update(const TempDir& dir, const std::vector<int>& win) {
  const auto lines = dos_lines(dir.read("top_pick.fil"));
  std::size_t matched = 0;
  for (std::size_t at = 0; at < lines.size();) {
    const auto first = parse_top_pick_record(lines[at]);
    ASSERT_TRUE(first) << lines[at];
    std::set<std::string> names;
    for (; at < lines.size() && parse_top_pick_record(lines[at])->period == first->period; ++at) {
      ASSERT_TRUE(names.insert(parse_top_pick_record(lines[at])->name).second)
          << "a record twice: " << dir.read("top_pick.fil");
    }
    const int period = std::stoi(first->period);
    while (matched < win.size() && win[matched] != period) ++matched;
    if (matched == win.size()) {
      ASSERT_EQ(at, lines.size()) << "records without a result line: " << dir.read("top_pick.fil");
      ASSERT_EQ(period, std::stoi(dir.read("POOL.CFG").substr(3)));
    }
    ++matched;
  }
}

void expect_whole_results(const TempDir& dir) {
  std::vector<int> win_periods;
  expect_seasons_in_order(dir, win_periods);
  if (testing::Test::HasFatalFailure()) return;
  expect_one_run_of_records_per_update(dir, win_periods);
}

TEST(Crash, AKilledSaveOrUpdateLeavesEveryFileWhole) {
  TempDir dir;
  seed_pool(dir);
  const std::string seeded = dir.read("0.usr");
  std::mt19937 random(20261222);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int rounds = 0;
  for (; rounds < 300 && std::chrono::steady_clock::now() < deadline; ++rounds) {
    const unsigned seed = static_cast<unsigned>(rounds) * 1000u;
    const pid_t child = test::fork_child([&] { return saves_and_updates(dir.path, seed); });
    // Long enough for an update to finish now and then: each costs several flushes to disk.
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 40000));
    kill(child, SIGKILL);
    EXPECT_EQ(test::wait_child(child), -1);
    expect_whole_pool(dir);
    if (!testing::Test::HasFatalFailure()) expect_whole_results(dir);
    if (testing::Test::HasFatalFailure() || testing::Test::HasNonfatalFailure()) return;
  }
  EXPECT_GE(rounds, 30);
  EXPECT_NE(dir.read("0.usr"), seeded);  // the children did save
  // ... and update: an update cut short leaves its journal until the next one takes it back.
  EXPECT_TRUE(dir.has("win.fil") || dir.has("qpool.jnl"));
  // The update after the last one killed leaves the results as finished updates write them.
  start_next_season(dir.path);
  EXPECT_EQ(test::update_period(dir.path, "12T12"), 0);
  expect_whole_results(dir);
  EXPECT_FALSE(dir.has("qpool.jnl"));
}

}  // namespace
}  // namespace qpool
