// Whole runs of the program on the demo pool with the disk failing at one step: the Nth open, read,
// write, flush, close, rename or folder flush of the run fails (once, from then on, or a write
// that leaves half its bytes) with a full disk, an I/O error or a refused permission, for every N
// the clean run has. Each run ends as the door says for that step, never hangs, and leaves every
// pool file as it was or as the clean run left it (an unfinished update's results files as its
// journal takes them back); the next run cleans up after it and leaves the pool as a clean run
// does.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "disk/fault_plan.hpp"
#include "disk/temp_file.hpp"
#include "game/entry.hpp"
#include "pool/file_error.hpp"
#include "sim/sim_clock.hpp"
#include "support/drop_file_text.hpp"
#include "support/pcboard_bytes.hpp"
#include "support/sim_door.hpp"
#include "support/temp_dir.hpp"

namespace qpool {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

// A call of the script, from the program's start to its end.
struct Scenario {
  const char* name;
  const char* drop_file;  // DOOR.SYS: DANA WHITLOCK; PCBOARD.SYS: JOHN SMITH; both remote
  char status;            // POOL.CFG's status: U open for picks, W awaiting results
  const char* keys;
  std::uint64_t keys_at_ms;  // when the caller types them; 0: typed ahead
  // WIN.FIL with the sysop's notes after a blank line, which the update rewrites whole to put
  // its line before them (the journal then keeps the file's bytes).
  bool win_fil_with_notes = false;
  // The pool holds what an update of the same results left that ended early at this write of
  // its own (0: none): its journal and the lines it wrote before.
  int unfinished_at_write = 0;
  // GAME.CFG's drop-file mode: 0, the door reads the drop file; 2, the game reads DOOR.SYS.
  char drop_file_mode = '0';
};

const Scenario kScenarios[] = {
    // The demo player reviews period 1, reads the top picks and changes her picks of period 3:
    // her player file is replaced.
    {"KnownCallerPicks", "DOOR.SYS", 'U', "R1\r T M1T22YQ ", 0},
    // A new caller from a PCBoard picks after a minute and a half at the menu: a new player file,
    // and PCBOARD.SYS written back with the minutes left.
    {"PcboardCallerPicks", "PCBOARD.SYS", 'U', "M1T22YQ ", 90'000},
    // The demo player's picks with DOOR.SYS read by the game itself.
    {"GameReadsDoorSys", "DOOR.SYS", 'U', "M1T22YQ ", 0, false, 0, '2'},
    // The updater enters period 3's results, which two players tie at best: the journal, two
    // records held open in TOP_PICK.FIL, WIN.FIL and POOL.CFG.
    {"ResultsUpdate", "DOOR.SYS", 'W', "1112Y", 0},
    // The same update again after one that ended early at its second record (its third write):
    // the journal takes that one back first.
    {"ResultsUpdateAgain", "DOOR.SYS", 'W', "1112Y", 0, false, 3},
    // The update into a WIN.FIL with notes; and again after one that ended early at POOL.CFG
    // (its fifth write), with both records written and WIN.FIL rewritten.
    {"ResultsUpdateBeforeNotes", "DOOR.SYS", 'W', "1112Y", 0, true},
    {"ResultsUpdateBeforeNotesAgain", "DOOR.SYS", 'W', "1112Y", 0, true, 5},
};

// The files the door keeps for itself and that hold no pool data.
bool is_bookkeeping(const std::string& name) {
  return name == "qpool.run" || name == "qpool.lck" || name == "error.fil" || name == "qpool.jnl" ||
         disk::is_temp_file_name(name);
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

Files pool_files(const fs::path& dir) {
  Files files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && !is_bookkeeping(name)) files[name] = read_file(entry.path());
  }
  return files;
}

std::vector<std::string> leftovers(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (disk::is_temp_file_name(name) || name == "qpool.jnl") names.push_back(name);
  }
  return names;
}

bool is_pcboard_sys(const std::string& name) { return name == "PCBOARD.SYS"; }

void lay_drop_file(const test::TempDir& dir, const Scenario& c) {
  if (is_pcboard_sys(c.drop_file)) {
    dir.write("PCBOARD.SYS", test::PcboardSys::newer().file());
  } else {
    dir.write("DOOR.SYS", test::DoorSys::remote("COM1:", "DANA WHITLOCK").text());
  }
}

// The demo pool as the scenario starts it, but for an unfinished update.
void lay_demo_pool(const test::TempDir& dir, const Scenario& c) {
  for (const auto& entry : fs::directory_iterator(dir.path)) fs::remove_all(entry.path());
  fs::copy(fs::path(QPOOL_SOURCE_DIR) / "examples/demo-pool", dir.path);
  std::string config = dir.read("POOL.CFG");
  config[0] = c.status;
  dir.write("POOL.CFG", config);
  if (c.win_fil_with_notes)
    dir.write("WIN.FIL", dir.read("WIN.FIL") + "\r\nNOTES OF THE SYSOP\r\n");
  lay_drop_file(dir, c);
  const fs::path drop_file = dir / c.drop_file;
  dir.write("GAME.CFG", "THE QUORVANDALE FOOTBALL POOL\r\n" + drop_file.string() +
                            "\r\nTHE NIGHT OWL BBS\r\n\r\n\r\n" + c.drop_file_mode + "\r\n");
}

struct Outcome {
  int code = -1;
  bool hung = false;
  std::string shown;   // the local screen and the caller's line
  std::string errors;  // standard error
};

Outcome run_call(const test::TempDir& dir, const Scenario& c) {
  test::SimDoor sim;
  sim::SimFossil fossil(sim.machine.pc(), 0);
  // A run left waiting for a key the script does not have hangs: it ends the run instead.
  sim.machine.clock().set_idle_limit_ms(120'000);
  if (c.keys_at_ms == 0) {
    sim.machine.type(c.keys);
  } else {
    sim.machine.clock().at(c.keys_at_ms, [&] { sim.machine.type(c.keys); });
  }
  Game game(sim.door, {"qpool", c.drop_file, "PORT:F:1"}, dir.path);
  Outcome out;
  testing::internal::CaptureStderr();
  try {
    out.code = run_program(game);
  } catch (const sim::SimIdleLimit&) {
    out.hung = true;
  }
  out.errors = testing::internal::GetCapturedStderr();
  out.shown = sim.machine.console().dos_text + fossil.sent;
  return out;
}

// The demo pool as the scenario starts it.
void lay_pool(const test::TempDir& dir, const Scenario& c) {
  lay_demo_pool(dir, c);
  if (c.unfinished_at_write == 0) return;
  {
    const disk::PlannedFaults faults(
        {.kind = disk::FileOp::WRITE, .nth = c.unfinished_at_write, .error = ENOSPC});
    EXPECT_EQ(run_call(dir, c).code, 1);
  }
  EXPECT_TRUE(dir.has("qpool.jnl"));
  fs::remove(dir / "error.fil");
  lay_drop_file(dir, c);
}

bool has(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

// A file error's report: its screen line, and ERROR.FIL with one line of the table (or the word
// that ERROR.FIL could not be written).
bool reported_file_error(const test::TempDir& dir, const Outcome& out) {
  if (!has(out.shown, "DOOR FILE ERROR - Read ERROR.FIL to identify problem area")) return false;
  if (has(out.shown, "Cannot write ERROR.FIL")) return true;
  const std::string line = dir.read("error.fil");
  for (std::uint16_t code = 1; code <= 100; ++code) {
    if (line == std::string(file_error_text(FileError{code})) + "\r\n") return true;
  }
  return false;
}

// How the door says that a run failed at a file step.
bool ended_as_the_door_says(const test::TempDir& dir, const Outcome& out) {
  return reported_file_error(dir, out) || has(out.shown, "FILE DELETE ERROR") ||
         has(out.shown, "FILE RENAME ERROR") ||
         // A drop file that cannot be opened or read, before the door is open.
         has(out.shown, "Cannot open the door with drop file");
}

// PCBOARD.SYS as the door writes it back: the BBS's bytes, but for the minutes left, which a call
// that ended early counts at another moment.
bool whole_pcboard_sys(const std::string& was, const std::string& now) {
  constexpr std::size_t kMinutesLeft = 109;
  if (was.size() != now.size()) return false;
  for (std::size_t i = 0; i < was.size(); ++i) {
    if (was[i] != now[i] && i != kMinutesLeft && i != kMinutesLeft + 1) return false;
  }
  return true;
}

// The results files of an update that ended early, which its journal takes back at the next
// update: the file as it was before the update (`origin`), or that and whole lines of what the
// update appends to it.
bool taken_back_by_the_journal(const std::string& name, const Files& origin, const Files& after,
                               const std::string& now) {
  if (name != "TOP_PICK.FIL" && name != "WIN.FIL") return false;
  const std::string was = origin.count(name) ? origin.at(name) : "";
  const std::string meant = after.count(name) ? after.at(name) : "";
  if (now == was) return true;  // taken back already
  return now.starts_with(was) && meant.starts_with(now) && (now.empty() || now.back() == '\n');
}

// Every file as it was before the run or as the clean run left it, whole; missing only where it
// was missing. With `journal`, an update that did not finish left its journal, which takes the
// results files back to `origin`.
void expect_each_file_whole(const Files& before, const Files& after, const Files& left,
                            bool journal, const Files& origin) {
  std::set<std::string> names;
  for (const Files* files : {&before, &after, &left}) {
    for (const auto& [name, bytes] : *files) names.insert(name);
  }
  auto same = [](const Files& files, const std::string& name, const auto& now, const Files& left) {
    const auto it = files.find(name);
    if (now == left.end()) return it == files.end();
    if (it == files.end()) return false;
    return is_pcboard_sys(name) ? whole_pcboard_sys(it->second, now->second)
                                : it->second == now->second;
  };
  for (const std::string& name : names) {
    const auto now = left.find(name);
    if (journal && now != left.end() &&
        taken_back_by_the_journal(name, origin, after, now->second)) {
      continue;
    }
    EXPECT_TRUE(same(before, name, now, left) || same(after, name, now, left))
        << name << " is neither as it was nor as it should be:\n"
        << (now == left.end() ? "(none)" : now->second);
  }
}

bool is_write_side(disk::FileOp op) { return op != disk::FileOp::OPEN && op != disk::FileOp::READ; }

enum class Mode {
  ONCE,
  FROM_THEN_ON,
  TORN,  // once, and the failing write has put half of its bytes on the disk
};

struct FaultCase {
  const Scenario* scenario;
  std::optional<disk::FileOp> op;  // nothing: the operations of every kind are counted
  int error;
  Mode mode;
};

std::string case_name(const testing::TestParamInfo<FaultCase>& info) {
  const FaultCase& c = info.param;
  std::string op = c.op ? disk::file_op_name(*c.op) : "any";
  std::erase(op, ' ');
  const char* mode = c.mode == Mode::ONCE ? "Once" : c.mode == Mode::TORN ? "Torn" : "FromThenOn";
  return std::string(c.scenario->name) + "_" + op + "_" + strerrorname_np(c.error) + "_" + mode;
}

std::vector<FaultCase> all_cases() {
  std::vector<FaultCase> cases;
  for (const Scenario& scenario : kScenarios) {
    const std::optional<disk::FileOp> kinds[] = {
        disk::FileOp::OPEN,  disk::FileOp::READ,   disk::FileOp::WRITE,    disk::FileOp::FSYNC,
        disk::FileOp::CLOSE, disk::FileOp::RENAME, disk::FileOp::SYNC_DIR, std::nullopt};
    for (const std::optional<disk::FileOp> op : kinds) {
      for (int error : {ENOSPC, EIO, EACCES}) {
        for (Mode mode : {Mode::ONCE, Mode::FROM_THEN_ON, Mode::TORN}) {
          // A torn write, where the counted operations hold writes.
          if (mode != Mode::TORN || op == disk::FileOp::WRITE || !op) {
            cases.push_back({&scenario, op, error, mode});
          }
        }
      }
    }
  }
  return cases;
}

class FileStepFault : public testing::TestWithParam<FaultCase> {
 protected:
  test::TempDir dir;
};

TEST_P(FileStepFault, EndsAsTheDoorSaysAndLeavesEveryFileWhole) {
  const FaultCase& c = GetParam();
  const Scenario& scenario = *c.scenario;
  lay_demo_pool(dir, scenario);
  const Files origin = pool_files(dir.path);
  lay_pool(dir, scenario);
  const Files before = pool_files(dir.path);
  int steps = 0;
  Outcome clean;
  {
    const disk::PlannedFaults counting({.kind = c.op});
    clean = run_call(dir, scenario);
    steps = counting.counted();
  }
  ASSERT_FALSE(clean.hung);
  ASSERT_EQ(clean.code, 0) << clean.shown << clean.errors;
  ASSERT_TRUE(leftovers(dir.path).empty());
  const Files after = pool_files(dir.path);
  ASSERT_NE(before, after);

  for (int n = 1; n <= steps; ++n) {
    SCOPED_TRACE(std::string(c.op ? disk::file_op_name(*c.op) : "operation") + " " +
                 std::to_string(n) + " of " + std::to_string(steps));
    lay_pool(dir, scenario);
    Outcome out;
    std::vector<disk::FileOp> failed;
    {
      const disk::PlannedFaults faults({.kind = c.op,
                                        .nth = n,
                                        .from_then_on = c.mode == Mode::FROM_THEN_ON,
                                        .torn = c.mode == Mode::TORN,
                                        .error = c.error});
      out = run_call(dir, scenario);
      failed = faults.failed();
    }
    ASSERT_FALSE(out.hung) << out.shown;
    const Files left = pool_files(dir.path);
    ASSERT_FALSE(failed.empty());
    if (out.code == 0) {
      // A write that failed is never passed over in silence, even when nothing was lost by it.
      if (is_write_side(failed.front())) {
        EXPECT_NE(out.errors, "");
      }
      // A run that ends well lost nothing (a file that could not be read at the first try was
      // read at the next); only the BBS's PCBOARD.SYS may stay as it was, and the sysop is told.
      for (const auto& [name, bytes] : after) {
        if (name == "PCBOARD.SYS" && left.at(name) != bytes && left.at(name) == before.at(name)) {
          EXPECT_TRUE(has(out.errors, "PCBOARD.SYS could not be written back"))
              << out.errors << "\nafter: " << testing::PrintToString(bytes)
              << "\nbefore: " << testing::PrintToString(before.at(name));
          continue;
        }
        EXPECT_EQ(left.count(name) ? left.at(name) : "(none)", bytes) << name;
      }
    } else {
      EXPECT_EQ(out.code, 1);
      EXPECT_TRUE(ended_as_the_door_says(dir, out)) << out.shown << out.errors;
    }
    expect_each_file_whole(before, after, left, fs::exists(dir / "qpool.jnl"), origin);
    // The next run, with a sound disk: what the failed one left is taken back or cleaned up. An
    // update whose POOL.CFG was stored is done: the pool awaits no results any more.
    if (scenario.status == 'W' && left.at("POOL.CFG") == after.at("POOL.CFG")) {
      EXPECT_EQ(left, after);
    } else {
      lay_drop_file(dir, scenario);  // the BBS writes its drop file afresh for every call
      const Outcome next = run_call(dir, scenario);
      EXPECT_EQ(next.code, 0) << next.shown << next.errors;
      EXPECT_EQ(pool_files(dir.path), after);
      EXPECT_TRUE(leftovers(dir.path).empty());
    }
    if (HasFailure()) break;  // one run's failures say enough
  }
}

INSTANTIATE_TEST_SUITE_P(DemoPool, FileStepFault, testing::ValuesIn(all_cases()), case_name);

}  // namespace
}  // namespace qpool
