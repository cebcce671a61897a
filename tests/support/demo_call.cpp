/*
 * Plays one scripted call on a scratch copy of the demo pool and judges it by what the caller saw
 * and what the pool's files hold. A test takes a snapshot with files() before the call, then runs
 * the steps in order: to the first game, through the picks to the farewell, and last the check of
 * the ending, which compares the snapshot with the folder as it is by then. Keys go out once the
 * screen that asks for them has shown.
 */
#include "support/demo_call.hpp"

#include <chrono>
#include <fstream>

#include "support/drop_file_text.hpp"

namespace qpool::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

DemoPool::DemoPool(const std::string& com) {
  fs::copy(fs::path(QPOOL_SOURCE_DIR) / "examples/demo-pool", dir_.path);
  // Written after the copy, since fs::copy throws on a file that already exists in the target.
  dir_.write("DOOR.SYS", DoorSys::remote(com, "DANA WHITLOCK").text());
}

void DemoPool::write_door_sys(const fs::path& dir, std::string_view node) {
  std::ofstream(dir / "DOOR.SYS", std::ios::binary)
      << DoorSys::remote("COM1:", "DANA WHITLOCK").set(4, std::string(node)).text();
}

std::map<std::string, std::string> DemoPool::files() const {
  std::map<std::string, std::string> all;
  for (const auto& entry : fs::directory_iterator(dir_.path)) {
    if (!entry.is_regular_file()) continue;  // a node's folder of drop files
    // The run lock every call holds, made by the first call and empty.
    if (entry.path().filename() == "qpool.run") continue;
    all[entry.path().filename().string()] = dir_.read(entry.path().filename());
  }
  return all;
}

// Goes through `after` for new and altered names, then through `before` for vanished ones. The
// maps are sorted, so the order is fixed within each group: 0.usr altered and qpool.lck new give
// "0.usr qpool.lck", and equal snapshots give an empty string.
std::string changed_files(const std::map<std::string, std::string>& before,
                          const std::map<std::string, std::string>& after) {
  std::string names;
  auto note = [&names](const std::string& name) { names += (names.empty() ? "" : " ") + name; };
  for (const auto& [name, bytes] : after) {
    const auto was = before.find(name);
    if (was == before.end() || was->second != bytes) note(name);
  }
  for (const auto& [name, bytes] : before) {
    if (!after.contains(name)) note(name);
  }
  return names;
}

namespace {

::testing::AssertionResult shows(LineRun& run, std::string_view text,
                                 std::chrono::milliseconds timeout = 15s) {
  if (run.wait_for(text, timeout)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the caller never saw \"" << text << "\":\n"
                                       << run.screen().text() << run.errors();
}

}  // namespace

// The title and version screens pass by themselves (about 13 s).
::testing::AssertionResult reach_make_selections(LineRun& run) {
  if (auto seen = shows(run, "M A I N     M E N U", 30s); !seen) return seen;
  run.type("M");
  return shows(run, "(1,2,T,Q)");
}

::testing::AssertionResult pick_and_leave(LineRun& run) {
  run.type("1T22");
  if (auto seen = shows(run, "IS THE INFORMATION CORRECT?"); !seen) return seen;
  run.type("Y");
  if (auto seen = shows(run, "M A I N     M E N U"); !seen) return seen;
  run.type("Q");
  if (auto seen = shows(run, "P I C K M A S T E R"); !seen) return seen;
  run.type(" ");
  return shows(run, "Thanks for playing");
}

::testing::AssertionResult picks_saved(const DemoPool& pool,
                                       const std::map<std::string, std::string>& before) {
  const std::string changed = changed_files(before, pool.files());
  // Compares the whole list, so the snapshot must come from before the pool's first save: with
  // qpool.lck already in it and unchanged, this fails.
  if (changed != "0.usr qpool.lck") {
    return ::testing::AssertionFailure() << "changed: " << changed;
  }
  const std::string player = pool.read("0.usr");
  if (player != "DANA WHITLOCK\r\n1-1212\r\n2-12T21\r\n3-1T22\r\n") {
    return ::testing::AssertionFailure() << "0.usr holds:\n" << player;
  }
  return ::testing::AssertionSuccess();
}

void expect_ended_at_the_farewell(LineRun& run, const DemoPool& pool,
                                  const std::map<std::string, std::string>& before) {
  // Has to come first: it reads the door's last output and reaps it. An ended door not yet reaped
  // still keeps its process group alive, and session_gone() would be false.
  const PtyExit end = run.wait_exit();
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.code, 0) << run.errors();
  EXPECT_NE(run.output().find("Returning to system, Please wait..."), std::string::npos);
  EXPECT_TRUE(picks_saved(pool, before));
  EXPECT_TRUE(run.session_gone());
}

}  // namespace qpool::test
