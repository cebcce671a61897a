#pragma once
// A remote call on the bundled demo pool, for the tests that run the real door on a line: the
// pool in a scratch folder with a DOOR.SYS of its player DANA WHITLOCK on a COM port, and the
// caller's moves through it.
#include <filesystem>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "support/line_run.hpp"
#include "support/temp_dir.hpp"

namespace qpool::test {

class DemoPool {
 public:
  explicit DemoPool(const std::string& com = "COM1:");
  const std::filesystem::path& path() const { return dir_.path; }
  // Every file of the pool's folder with its bytes, but the run lock's (qpool.run), which every
  // call makes and which holds nothing.
  std::map<std::string, std::string> files() const;
  std::string read(const std::string& name) const { return dir_.read(name); }
  // Writes the DOOR.SYS of the pool's player into `dir`, with `node` as its node number.
  static void write_door_sys(const std::filesystem::path& dir, std::string_view node);
  // Writes a file of the pool's folder (a node's folder on its way is made).
  void write(const std::string& name, std::string_view bytes) const { dir_.write(name, bytes); }

 private:
  TempDir dir_;
};

// The names of the files that differ between two snapshots of a folder, or appear in only one.
std::string changed_files(const std::map<std::string, std::string>& before,
                          const std::map<std::string, std::string>& after);

// From the title screens to the first game of make selections.
::testing::AssertionResult reach_make_selections(LineRun& run);
// From the first game of make selections: picks the period's four games, confirms them, quits
// the main menu and reads the farewell screen.
::testing::AssertionResult pick_and_leave(LineRun& run);

// Passes when the picks of pick_and_leave were saved and nothing else of the pool changed (the
// pool's lock file is made by the first save of a folder).
::testing::AssertionResult picks_saved(const DemoPool& pool,
                                       const std::map<std::string, std::string>& before);

// The end of a call played to the farewell by pick_and_leave: exit code 0 after the closing
// message, the picks saved and nothing of the door's session left running.
void expect_ended_at_the_farewell(LineRun& run, const DemoPool& pool,
                                  const std::map<std::string, std::string>& before);

}  // namespace qpool::test
