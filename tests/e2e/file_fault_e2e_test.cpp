// The real door over a results update with the kernel failing one of its disk calls (strace's
// fault injection): the update ends with the file error of the file that call was for, its screen
// line and exit code 1, and every pool file is as it was or as a whole update leaves it (the
// results files of an update cut short as its journal takes them back); the next update, on a
// sound disk, leaves the pool exactly as an update that never failed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/demo_call.hpp"
#include "support/line_run.hpp"
#include "support/temp_dir.hpp"

namespace qpool::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr std::string_view kResults = "(1,2,T,U,Q)";
constexpr std::string_view kStrace = "/usr/bin/strace";

// One system call that fails, as strace counts them: the `when`th call of `call` in the door (of
// those on the pool's file `file`, when one is named), with `error`.
struct KernelFault {
  const char* name;
  const char* call;
  int when;
  const char* file;       // nullptr: any
  const char* error;      // the errno's name, as strace takes it
  const char* error_fil;  // the line of the file error the update ends with
};

// The update's flushes in order: the journal and its folder, TOP_PICK.FIL at the close of its
// records, WIN.FIL, then POOL.CFG and its folder; its renames: the journal's, then POOL.CFG's.
// The writes, which the caller's line has too, are counted on one file.
const KernelFault kFaults[] = {
    {"TopPickFlush", "fsync", 3, nullptr, "EIO",
     "Cannot write TOP_PICK.FIL file from SAVE_BEST function in GAMESAVE"},
    {"WinFilFlush", "fsync", 4, nullptr, "EIO",
     "Cannot write WIN.FIL file from SAVE_WINDATA function in GAMESAVE"},
    {"PoolCfgRename", "rename", 2, nullptr, "EIO",
     "Cannot write POOL.CFG file from SAVE_CONFIG function in GAMESAVE"},
    // POOL.CFG is in place, but its folder cannot be flushed: the update is stored, not lasting.
    {"PoolCfgFolderFlush", "fsync", 6, nullptr, "EIO",
     "Cannot write POOL.CFG file from SAVE_CONFIG function in GAMESAVE"},
    // The disk is full at the second record: the first stays until the next update takes it back.
    {"SecondRecordWrite", "write", 2, "TOP_PICK.FIL", "ENOSPC",
     "Cannot write TOP_PICK.FIL file from SAVE_BEST function in GAMESAVE"},
    {"WinFilWrite", "write", 1, "WIN.FIL", "ENOSPC",
     "Cannot write WIN.FIL file from SAVE_WINDATA function in GAMESAVE"},
};

using Files = std::map<std::string, std::string>;

// The pool's files without the door's bookkeeping (the error report, the lock, the journal and
// temporary files).
Files pool_files(const DemoPool& pool) {
  Files files = pool.files();
  std::erase_if(files, [](const auto& file) {
    const std::string& name = file.first;
    return name == "error.fil" || name == "qpool.lck" || name == "qpool.jnl" ||
           name.starts_with("qpool-");
  });
  return files;
}

// True when strace is there and may trace a program of ours.
bool strace_works() {
  if (access(std::string(kStrace).c_str(), X_OK) != 0) return false;
  const std::string probe = std::string(kStrace) + " -o /dev/null /bin/true >/dev/null 2>&1";
  return std::system(probe.c_str()) == 0;
}

// The demo pool awaiting period 3's results, which the demo player DANA WHITLOCK enters.
class KernelFaultUpdate : public ::testing::TestWithParam<KernelFault> {
 protected:
  KernelFaultUpdate() {
    std::string config = pool_.read("POOL.CFG");
    config[0] = 'W';
    pool_.write("POOL.CFG", config);
  }

  // The update run to its end; under strace with `inject` when that is not empty.
  PtyExit update(const std::string& inject = "") {
    LineOptions options{.dir = pool_.path(), .args = {"--drop-file=DOOR.SYS"}, .env = {}};
    if (!inject.empty()) {
      options.program = std::string(kStrace);
      const KernelFault& fault = GetParam();
      options.args = {"-f", "-o", (trace_.path / "trace").string(), "-e",
                      "trace=" + std::string(fault.call)};
      // Only the calls on that file are traced, and so counted and failed.
      if (fault.file)
        options.args.insert(options.args.end(), {"-P", (pool_.path() / fault.file).string()});
      options.args.insert(options.args.end(),
                          {"-e", inject, "--", QPOOL_BINARY, "--drop-file=DOOR.SYS"});
    }
    run_ = std::make_unique<LineRun>(options);
    EXPECT_TRUE(run_->wait_for(kResults, 30s)) << run_->screen().text() << run_->errors();
    // Both players who picked period 3 get three of its four games: two records.
    run_->type("1112");
    EXPECT_TRUE(run_->wait_for("CORRECT?")) << run_->screen().text();
    run_->type("Y");
    return run_->wait_exit(30s);
  }

  DemoPool pool_{"COM1:"};
  TempDir trace_;
  std::unique_ptr<LineRun> run_;
};

// The pool as the update leaves it when nothing fails.
Files updated(Files files) {
  files["POOL.CFG"] = "U\r\n4\r\nDANA WHITLOCK\r\nF\r\n";
  files["TOP_PICK.FIL"] += "DANA WHITLOCK,3,3,75\r\nPAT OKAFOR,3,3,75\r\n";
  files["WIN.FIL"] += "3-1112\r\n";
  return files;
}

TEST_P(KernelFaultUpdate, EndsAsTheFileErrorOfItsFileAndLeavesThePoolWhole) {
  if (!strace_works()) GTEST_SKIP() << "no strace here, or it may not trace (ptrace refused)";
  const KernelFault& fault = GetParam();
  const Files before = pool_files(pool_);
  const Files after = updated(before);
  const PtyExit end = update("inject=" + std::string(fault.call) + ":error=" + fault.error +
                             ":when=" + std::to_string(fault.when));
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.code, 1) << run_->errors() << trace_.read("trace");
  EXPECT_NE(run_->output().find("DOOR FILE ERROR - Read ERROR.FIL"), std::string::npos);
  EXPECT_EQ(pool_.read("error.fil"), std::string(fault.error_fil) + "\r\n");
  // Every file whole: as it was or as the update leaves it; the results files of an update that
  // did not finish as its journal takes them back (the old file and whole records after it).
  const Files left = pool_files(pool_);
  for (const auto& [name, bytes] : left) {
    const bool journalled = pool_.files().contains("qpool.jnl") &&
                            (name == "TOP_PICK.FIL" || name == "WIN.FIL") &&
                            bytes.starts_with(before.at(name)) &&
                            after.at(name).starts_with(bytes) && bytes.ends_with("\n");
    EXPECT_TRUE(bytes == before.at(name) || bytes == after.at(name) || journalled) << name << ":\n"
                                                                                   << bytes;
  }
  EXPECT_EQ(left.size(), before.size());
  if (left.at("POOL.CFG") == after.at("POOL.CFG")) {
    EXPECT_EQ(left, after);  // stored: the pool awaits no results any more
    return;
  }
  // The update again, on a sound disk: the pool as one update leaves it, nothing left over.
  const PtyExit again = update();
  EXPECT_EQ(again.code, 0) << run_->errors();
  EXPECT_EQ(pool_files(pool_), after);
  EXPECT_EQ(changed_files(pool_.files(), pool_files(pool_)), "error.fil qpool.lck");
}

INSTANTIATE_TEST_SUITE_P(Strace, KernelFaultUpdate, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qpool::test
