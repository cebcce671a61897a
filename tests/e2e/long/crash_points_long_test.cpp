// The real door killed (SIGKILL) at random moments of its saves: a caller's picks, a results
// update, and the PCBOARD.SYS write-back at the end of a call. After every kill each pool file
// reads back whole, as the version before the save or the version after it (never part of one),
// the pool's checker finds nothing wrong, and the next call or update works: a caller's next save
// goes through and clears what the kill left, and the next update finishes the one the journal
// left, ending with the very files a clean update leaves. The moments are drawn from a seed that
// a failure prints; QPOOL_SEED=that seed repeats the run. 1,000 kills in all, side by side; under
// `make long-test` only.
#include <signal.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <thread>

#include "support/demo_call.hpp"
#include "support/drop_file_text.hpp"
#include "support/line_run.hpp"
#include "support/pcboard_bytes.hpp"
#include "support/pool_versions.hpp"

namespace qpool::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Micros = std::chrono::microseconds;

// Kills of each kind, and the calls that run side by side for each (most of a call is the title
// screens' 13 s, spent asleep); the three kinds are three tests, which ctest runs side by side.
constexpr int kKillsPerKind = 334;
constexpr int kChains = 16;
constexpr int kLongerChains = 20;  // the updates' chains and the write-back's calls are longer

constexpr std::string_view kMenu = "M A I N     M E N U";
constexpr std::string_view kConfirm = "IS THE INFORMATION CORRECT?";

bool long_tests_on() { return std::getenv("QPOOL_LONG_TESTS") != nullptr; }

LineOptions socket_call(const DemoPool& pool, std::vector<std::string> args) {
  return {
      .dir = pool.path(), .args = std::move(args), .env = {}, .line = CallerLine::SOCKET_ON_STDIO};
}

// What one kill found, kept for the figures at the end.
struct Tally {
  std::atomic<int> kills{0};
  std::atomic<int> before{0};     // the save had not begun
  std::atomic<int> after{0};      // the save was through
  std::atomic<int> leftovers{0};  // a temporary file was left: the kill fell inside the save
  std::atomic<int> journals{0};   // an update's journal was left
};

// The moments of one kind: a kill falls uniformly in [start, start + window) after the key that
// starts the work, the window covering what the work takes on a clean run and a little more.
class Moments {
 public:
  Moments(std::uint64_t seed, Micros window, Micros start = Micros(0))
      : seed_(seed), window_(window), start_(start) {}
  Micros at(int run) const {
    std::mt19937_64 random(seed_ * 1'000'003 + static_cast<std::uint64_t>(run));
    return start_ + Micros(std::uniform_int_distribution<long>(0, window_.count() - 1)(random));
  }
  Micros window() const { return window_; }

 private:
  std::uint64_t seed_;
  Micros window_;
  Micros start_;
};

// Types `key`, waits `delay` and kills the door; false when it had already ended some other way
// than by itself with code 0.
::testing::AssertionResult kill_after(LineRun& run, std::string_view key, Micros delay) {
  run.type(key);
  std::this_thread::sleep_for(delay);
  run.send_signal(SIGKILL);
  const PtyExit end = run.wait_exit(10s);
  if (end.signal == SIGKILL || (end.exited && end.code == 0)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "ended with code " << end.code << " signal " << end.signal << ":\n"
         << run.errors();
}

// Types `key` and gives how long the door took until `done` held.
template <typename Done>
Micros time_until(LineRun& run, std::string_view key, Done done) {
  const auto start = Clock::now();
  run.type(key);
  if (!done()) return Micros(-1);
  return std::chrono::duration_cast<Micros>(Clock::now() - start);
}

// A window of about twice what the work took, so that some kills land after it too.
Micros window_of(Micros took) { return std::max(took * 2, Micros(2'000)); }

std::string trace(std::uint64_t seed, int run) {
  return "QPOOL_SEED=" + std::to_string(seed) + ", run " + std::to_string(run);
}

void print_tally(const char* kind, const Tally& tally, Micros window) {
  std::printf(
      "%s: %d kills in a window of %ld us: %d before the save, %d after it, %d inside it "
      "(a temporary file left), %d with the journal left\n",
      kind, tally.kills.load(), static_cast<long>(window.count()), tally.before.load(),
      tally.after.load(), tally.leftovers.load(), tally.journals.load());
}

// ---- a caller's picks ----

// The 81 ways of picking the period's four games, by number.
std::string picks_of(int n) {
  std::string picks;
  for (int game = 0; game < 4; ++game, n /= 3) picks += "12T"[n % 3];
  return picks;
}

std::string player_file(const std::string& picks) {
  return "DANA WHITLOCK\r\n1-1212\r\n2-12T21\r\n3-" + picks + "\r\n";
}

::testing::AssertionResult make_picks(LineRun& run, const std::string& picks) {
  run.type("M");
  if (!run.wait_for("(1,2,T,Q)")) return ::testing::AssertionFailure() << "no make selections";
  run.type(picks);
  if (!run.wait_for(kConfirm)) return ::testing::AssertionFailure() << "no confirmation";
  return ::testing::AssertionSuccess();
}

// The caller's picks are saved as the caller quits, before the pickmasters are shown.
::testing::AssertionResult pick_and_quit(LineRun& run, const std::string& picks) {
  if (!run.wait_for(kMenu, 30s)) {
    return ::testing::AssertionFailure() << "no main menu:\n"
                                         << run.screen().text() << run.errors();
  }
  if (auto made = make_picks(run, picks); !made) return made;
  run.type("Y");
  if (!run.wait_for(kMenu)) return ::testing::AssertionFailure() << "no main menu after the picks";
  return ::testing::AssertionSuccess();
}

// One call of a chain, killed at a random moment after its Q. Its pool keeps what the kill left:
// the next call of the chain starts from it.
void picks_run(DemoPool& pool, int run_number, const Moments& moments, Tally& tally,
               std::uint64_t seed) {
  SCOPED_TRACE(trace(seed, run_number));
  const FolderFiles was = pool.files();
  FolderFiles next = was;
  next["0.usr"] = player_file(picks_of(run_number % 81));
  LineRun run(socket_call(pool, {"DOOR.SYS", "PORT:F:1"}));
  ASSERT_TRUE(pick_and_quit(run, picks_of(run_number % 81)));
  ASSERT_TRUE(kill_after(run, "Q", moments.at(run_number)));
  const FolderFiles now = pool.files();
  ++tally.kills;
  if (now.at("0.usr") == was.at("0.usr")) ++tally.before;
  if (now.at("0.usr") == next.at("0.usr")) ++tally.after;
  if (!temporary_files(now).empty()) ++tally.leftovers;
  EXPECT_TRUE(each_file_is_a_version(now, {was, next}));
  EXPECT_TRUE(pool_checks_clean(pool.path()));
}

// The call after a chain's last kill saves its picks and takes away what the kills left.
void picks_clean_call(const DemoPool& pool) {
  LineRun run(socket_call(pool, {"DOOR.SYS", "PORT:F:1"}));
  ASSERT_TRUE(pick_and_quit(run, "TTTT"));
  run.type("Q");
  ASSERT_TRUE(run.wait_for("P I C K M A S T E R"));
  run.type(" ");
  const PtyExit end = run.wait_exit();
  EXPECT_EQ(end.code, 0) << run.errors();
  const FolderFiles now = pool.files();
  EXPECT_EQ(now.at("0.usr"), player_file("TTTT"));
  EXPECT_TRUE(temporary_files(now).empty()) << "the save took away the kills' leftovers";
}

// How long a clean save of picks takes, from the Q to the pickmasters.
Micros picks_save_time() {
  DemoPool pool("COM1:");
  LineRun run(socket_call(pool, {"DOOR.SYS", "PORT:F:1"}));
  EXPECT_TRUE(pick_and_quit(run, "1T22"));
  const std::size_t from = run.output().size();
  return time_until(run, "Q", [&] { return run.wait_for_bytes("P I C K", from); });
}

TEST(CrashPoints, KilledDuringAPicksSaveEveryFileIsWholeAndTheNextCallSaves) {
  if (!long_tests_on()) GTEST_SKIP() << "a long test: make long-test";
  const std::uint64_t seed = random_seed();
  SCOPED_TRACE("QPOOL_SEED=" + std::to_string(seed));
  const Micros took = picks_save_time();
  ASSERT_GT(took.count(), 0);
  const Moments moments(seed, window_of(took));
  Tally tally;
  const int per_chain = (kKillsPerKind + kChains - 1) / kChains;
  run_side_by_side(kChains, kChains, [&](int chain) {
    DemoPool pool("COM1:");
    for (int k = 0; k < per_chain && !::testing::Test::HasFatalFailure(); ++k) {
      picks_run(pool, chain * per_chain + k, moments, tally, seed);
    }
    picks_clean_call(pool);
  });
  print_tally("picks", tally, moments.window());
  EXPECT_GT(tally.before, 0) << "no kill fell before the rename";
  EXPECT_GT(tally.after, 0) << "no kill fell after the save";
}

// ---- a results update ----

// The updater's results for period 3 of the demo pool: two players tie for the best count, so
// TOP_PICK.FIL gains two lines.
constexpr std::string_view kResults = "1T22";

void await_results(const DemoPool& pool) {
  pool.write("POOL.CFG", "W\r\n3\r\nDANA WHITLOCK\r\nF\r\n");
}

// The updater's call to the confirmation of the results.
::testing::AssertionResult reach_results_confirmation(LineRun& run) {
  if (!run.wait_for("(1,2,T,U,Q)", 30s)) {
    return ::testing::AssertionFailure() << "no results update:\n"
                                         << run.screen().text() << run.errors();
  }
  run.type(kResults);
  if (!run.wait_for(kConfirm)) return ::testing::AssertionFailure() << "no confirmation";
  return ::testing::AssertionSuccess();
}

// A clean update of a pool awaiting results: the files it leaves, and how long it took.
struct CleanUpdate {
  FolderFiles files;
  Micros took{-1};
};

CleanUpdate clean_update(DemoPool& pool) {
  CleanUpdate update;
  LineRun run(socket_call(pool, {"DOOR.SYS", "PORT:F:1"}));
  if (!reach_results_confirmation(run)) {
    ADD_FAILURE() << "the updater never reached the confirmation";
    return update;
  }
  update.took = time_until(run, "Y", [&] { return run.ended_within(10s); });
  const PtyExit end = run.wait_exit();
  EXPECT_EQ(end.code, 0) << run.errors();
  update.files = pool.files();
  return update;
}

// A chain of updates of one period: `kills` updates killed at random moments, then one that runs
// clean and must leave what a clean update leaves.
void update_chain(int first_run, int kills, const Moments& moments, const FolderFiles& awaiting,
                  const FolderFiles& updated, Tally& tally, std::uint64_t seed) {
  DemoPool pool("COM1:");
  await_results(pool);
  for (int k = 0; k < kills; ++k) {
    const int run_number = first_run + k;
    SCOPED_TRACE(trace(seed, run_number));
    const bool was_updated = pool.read("POOL.CFG").starts_with("U");
    if (was_updated) break;  // a kill that came after POOL.CFG was written: the update is done
    LineRun run(socket_call(pool, {"DOOR.SYS", "PORT:F:1"}));
    ASSERT_TRUE(reach_results_confirmation(run));
    ASSERT_TRUE(kill_after(run, "Y", moments.at(run_number)));
    const FolderFiles now = pool.files();
    ++tally.kills;
    if (changed_files(awaiting, now).empty()) ++tally.before;
    if (now.at("POOL.CFG") == updated.at("POOL.CFG")) ++tally.after;
    if (!temporary_files(now).empty()) ++tally.leftovers;
    if (now.contains("qpool.jnl")) ++tally.journals;
    EXPECT_TRUE(each_file_is_a_version(now, {awaiting, updated}));
  }
  if (!pool.read("POOL.CFG").starts_with("U")) {
    SCOPED_TRACE("the update after " + trace(seed, first_run + kills - 1));
    const CleanUpdate finish = clean_update(pool);
    EXPECT_EQ(changed_files(updated, finish.files), "") << "the next update left other files";
  }
  EXPECT_TRUE(pool_checks_clean(pool.path()));
  EXPECT_TRUE(temporary_files(pool.files()).empty() || !pool.read("POOL.CFG").starts_with("U"));
}

TEST(CrashPoints, KilledDuringAResultsUpdateTheNextUpdateFinishesIt) {
  if (!long_tests_on()) GTEST_SKIP() << "a long test: make long-test";
  const std::uint64_t seed = random_seed();
  SCOPED_TRACE("QPOOL_SEED=" + std::to_string(seed));
  DemoPool reference("COM1:");
  await_results(reference);
  const FolderFiles awaiting = reference.files();
  const CleanUpdate clean = clean_update(reference);
  ASSERT_GT(clean.took.count(), 0);
  ASSERT_NE(clean.files.at("TOP_PICK.FIL"), awaiting.at("TOP_PICK.FIL"));
  ASSERT_FALSE(clean.files.contains("qpool.jnl"));
  // Most of a clean update's time is the call's close after POOL.CFG: the window is that long,
  // not twice it, so that most kills fall inside the update.
  const Moments moments(seed, clean.took);
  Tally tally;
  // Chains of three kills and the update that finishes them; a chain ends early when a kill came
  // after POOL.CFG was written, so chains are taken until the kills are all had.
  constexpr int kKillsPerChain = 3;
  std::atomic<int> next_chain{0};
  run_side_by_side(kLongerChains, kLongerChains, [&](int) {
    while (tally.kills < kKillsPerKind && !::testing::Test::HasFatalFailure()) {
      const int chain = next_chain++;
      update_chain(chain * kKillsPerChain, kKillsPerChain, moments, awaiting, clean.files, tally,
                   seed);
    }
  });
  print_tally("results update", tally, moments.window());
  EXPECT_GT(tally.journals, 0) << "no kill fell between the journal and POOL.CFG";
  EXPECT_GT(tally.after, 0) << "no kill fell after the update";
}

// ---- the PCBOARD.SYS write-back ----

// A newer PCBOARD.SYS whose event comes in 30 minutes: the caller's 60 minutes are cut to the
// minutes until it, and the write-back changes the file.
std::string pcboard_with_event_soon() {
  const std::time_t soon = std::time(nullptr) + 30 * 60;
  std::tm local{};
  localtime_r(&soon, &local);
  char hhmm[6];
  std::snprintf(hhmm, sizeof hhmm, "%02d:%02d", local.tm_hour, local.tm_min);
  return PcboardSys::newer().put(112, hhmm).put(117, "-1 0").file();
}

// Passes when `now` is `before` but for the minutes left (bytes 109 and 110), which hold a count
// of 1 to 60.
::testing::AssertionResult is_pcboard_version(const std::string& now, const std::string& before) {
  if (now.size() != before.size()) {
    return ::testing::AssertionFailure() << "PCBOARD.SYS is " << now.size() << " bytes long";
  }
  for (std::size_t i = 0; i < now.size(); ++i) {
    if (i != 109 && i != 110 && now[i] != before[i]) {
      return ::testing::AssertionFailure() << "PCBOARD.SYS changed at byte " << i;
    }
  }
  const int minutes = static_cast<unsigned char>(now[109]) | static_cast<unsigned char>(now[110])
                                                                 << 8;
  if (minutes < 1 || minutes > 60) {
    return ::testing::AssertionFailure() << "PCBOARD.SYS gives " << minutes << " minutes";
  }
  return ::testing::AssertionSuccess();
}

LineOptions pcboard_call(const DemoPool& pool) {
  return socket_call(pool, {"--drop-file=PCBOARD.SYS"});
}

// The caller quits: the pickmasters' key is the last, then the farewell and the write-back.
::testing::AssertionResult reach_pickmasters(LineRun& run) {
  if (!run.wait_for(kMenu, 30s)) {
    return ::testing::AssertionFailure() << "no main menu:\n"
                                         << run.screen().text() << run.errors();
  }
  run.type("Q");
  if (!run.wait_for("P I C K M A S T E R")) return ::testing::AssertionFailure() << "no list";
  return ::testing::AssertionSuccess();
}

// One call of a chain, killed at a random moment about the end of the farewell's pause, where the
// write-back comes; `quit` is the pool as a clean call leaves it. Its pool keeps what
// the kill left, so the next call of the chain opens and locks that file again.
void pcboard_run(DemoPool& pool, const std::string& original, FolderFiles quit, int run_number,
                 const Moments& moments, Tally& tally, std::uint64_t seed) {
  SCOPED_TRACE(trace(seed, run_number));
  FolderFiles was = pool.files();
  {
    LineRun run(pcboard_call(pool));
    ASSERT_TRUE(reach_pickmasters(run));
    ASSERT_TRUE(kill_after(run, " ", moments.at(run_number)));
  }
  FolderFiles now = pool.files();
  ++tally.kills;
  if (now.at("PCBOARD.SYS") == was.at("PCBOARD.SYS")) ++tally.before;
  EXPECT_TRUE(is_pcboard_version(now.at("PCBOARD.SYS"), original));
  // The caller's player file is made at the Q, long before the kill.
  for (FolderFiles* files : {&now, &was, &quit}) files->erase("PCBOARD.SYS");
  EXPECT_TRUE(each_file_is_a_version(now, {was, quit}));
}

// The call after a chain's last kill ends as a call does, and writes the file back whole.
void pcboard_clean_call(const DemoPool& pool, const std::string& original) {
  LineRun next(pcboard_call(pool));
  ASSERT_TRUE(reach_pickmasters(next));
  next.type(" ");
  const PtyExit end = next.wait_exit();
  EXPECT_EQ(end.code, 0) << next.errors();
  EXPECT_TRUE(is_pcboard_version(pool.read("PCBOARD.SYS"), original));
  EXPECT_NE(pool.read("PCBOARD.SYS"), original) << "the write-back changed nothing";
}

TEST(CrashPoints, KilledDuringThePcboardWriteBackTheFileIsWhole) {
  if (!long_tests_on()) GTEST_SKIP() << "a long test: make long-test";
  const std::uint64_t seed = random_seed();
  SCOPED_TRACE("QPOOL_SEED=" + std::to_string(seed));
  DemoPool reference("COM1:");
  reference.write("PCBOARD.SYS", pcboard_with_event_soon());
  Micros took{-1};
  {
    LineRun run(pcboard_call(reference));
    ASSERT_TRUE(reach_pickmasters(run));
    took = time_until(run, " ", [&] { return run.ended_within(15s); });
  }
  ASSERT_GT(took.count(), 0);
  const FolderFiles quit = reference.files();
  // The write-back is the last thing the door does: the kills fall in the last 40 ms before the
  // clean call ended, and the 20 ms after.
  const Moments moments(seed, Micros(60'000), took - Micros(40'000));
  Tally tally;
  const int kills = kKillsPerKind - 2;  // 1,000 kills with the other two kinds
  const int per_chain = (kills + kLongerChains - 1) / kLongerChains;
  run_side_by_side(kLongerChains, kLongerChains, [&](int chain) {
    DemoPool pool("COM1:");
    const std::string original = pcboard_with_event_soon();
    pool.write("PCBOARD.SYS", original);
    for (int k = 0; k < per_chain && !::testing::Test::HasFatalFailure(); ++k) {
      pcboard_run(pool, original, quit, chain * per_chain + k, moments, tally, seed);
    }
    pcboard_clean_call(pool, original);
  });
  print_tally("PCBOARD.SYS write-back", tally, moments.window());
  EXPECT_GT(tally.before, 0) << "no kill fell before the write-back";
  EXPECT_LT(tally.before, tally.kills) << "no kill fell after the write-back";
}

}  // namespace
}  // namespace qpool::test
