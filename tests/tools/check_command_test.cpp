// qpoolctl check as a command: its exit codes, its command line, the folder it leaves as it
// found it, and the real program run as a sysop runs it.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include "check_fixture.hpp"
#include "qpoolctl_run.hpp"
#include "tools/subcommand.hpp"

namespace qpool::test {
namespace {

namespace fs = std::filesystem;

using Ran = ToolRun;  // what qpoolctl, run or called, printed and its exit code

// Calls the subcommand in this process with string streams in place of the terminal, so a test can
// compare both outputs exactly. `args` holds only the words that would follow "check" on the
// command line.
Ran check_with(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int code = tools::check_main(args, out, err);
  return {code, out.str(), err.str()};
}

// Every entry of the folder: its name, its bytes and its modification time to the nanosecond.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  // Keyed by file name, so two snapshots compare equal whatever order the directory iterator gives
  // the entries in.
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::directory_iterator(dir)) {
    struct stat st {};
    EXPECT_EQ(::lstat(entry.path().c_str(), &st), 0);
    // The mode adds the entry's type and permissions, so a chmod, or a file replaced by a folder,
    // shows as a difference too.
    std::string state = std::to_string(st.st_mtim.tv_sec) + "." +
                        std::to_string(st.st_mtim.tv_nsec) + " " + std::to_string(st.st_mode);
    // Only a regular file has bytes to read here; a folder that make_unreadable puts in a file's
    // place is told by its time and mode alone.
    if (entry.is_regular_file()) {
      std::ifstream in(entry.path(), std::ios::binary);
      state += " " + std::string(std::istreambuf_iterator<char>(in), {});
    }
    entries[entry.path().filename().string()] = state;
  }
  return entries;
}

// Exit code 0 stands for no findings, 1 for findings and 2 for a check that could not be made; the
// tests below take the other two.
TEST(CheckCommand, ExitsZeroOnACleanPoolAndSaysNothing) {
  DemoPool pool;
  const Ran ran = check_with({pool.dir.path.string()});
  EXPECT_EQ(ran.code, 0);
  EXPECT_EQ(ran.out, "");
  EXPECT_EQ(ran.err, "");
}

TEST(CheckCommand, ExitsOneWithAFindingALine) {
  DemoPool pool;
  pool.set_line("POOL.CFG", 3, "");
  pool.add_line("WIN.FIL", "2-11111");
  const Ran ran = check_with({pool.dir.path.string()});
  EXPECT_EQ(ran.code, 1);
  const std::string dir = pool.dir.path.string();
  // Each finding starts with the folder as the command line gave it. The whole text is compared,
  // so the order of the findings and the final line end count as well.
  EXPECT_EQ(ran.out, dir +
                         "/POOL.CFG:3: no updater is named: nobody can enter the results, and "
                         "under W every caller is turned away\n" +
                         dir +
                         "/WIN.FIL:2: another result line of period 2: the review shows "
                         "line 3's results only\n");
  EXPECT_EQ(ran.err, "");
}

TEST(CheckCommand, ExitsTwoWhenTheFolderCannotBeRead) {
  TempDir dir;
  dir.write("a-file", "x");
  // One path does not exist, the other exists but is a plain file. Both must give 2 and not 1, so
  // that a failed check cannot be taken for a pool with findings.
  for (const fs::path& folder : {dir.path / "missing", dir.path / "a-file"}) {
    const Ran ran = check_with({folder.string()});
    EXPECT_EQ(ran.code, 2) << folder;
    EXPECT_EQ(ran.out, "") << folder;
    EXPECT_NE(ran.err.find("qpoolctl check: cannot read the pool's folder " + folder.string()),
              std::string::npos)
        << ran.err;
  }
}

TEST(CheckCommand, ExitsTwoOnAWrongCommandLine) {
  // Two folders, an unknown long option, and an unknown short option in front of a folder.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"a", "b"}, std::vector<std::string>{"--fix"},
        std::vector<std::string>{"-x", "."}}) {
    const Ran ran = check_with(args);
    EXPECT_EQ(ran.code, 2) << args[0];
    EXPECT_EQ(ran.err, "usage: qpoolctl check [POOL_DIR]\n") << args[0];
    EXPECT_EQ(ran.out, "");
  }
  // The same text as after a mistake, but asked for: it goes to standard output and the code is 0.
  const Ran help = check_with({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(help.out, "usage: qpoolctl check [POOL_DIR]\n");
}

// A folder named like an option is reached after "--".
TEST(CheckCommand, TakesAFolderAfterTwoDashes) {
  TempDir dir;
  const fs::path pool = dir.path / "-pool";
  fs::copy(demo_pool_source(), pool);
  const fs::path was = fs::current_path();
  // The folder must reach the command as a relative path, since an absolute one would begin with a
  // slash and not a dash. The current folder belongs to the whole process, so it is put back right
  // after the call, before later tests run.
  fs::current_path(dir.path);
  const Ran ran = check_with({"--", "-pool"});
  fs::current_path(was);
  EXPECT_EQ(ran.code, 0) << ran.err;
}

// A check reads and never writes: no file of the folder changes, in bytes or time, and none
// comes or goes, the pool's lock file included; a broken pool the same.
TEST(CheckCommand, LeavesTheFolderAsItFoundIt) {
  DemoPool clean, broken;
  // The edits touch a schedule past a gap, the settings, the results and a player file that cannot
  // be read, so the check's error paths are held to the same rule.
  broken.dir.write("6.DAT", broken.dir.read("4.DAT"));
  broken.set_line("POOL.CFG", 1, "W");
  broken.insert_line("WIN.FIL", 1, "");
  broken.make_unreadable("3.usr");
  for (const DemoPool* pool : {&clean, &broken}) {
    // Taken after the edits, so only the check itself can make the two snapshots differ.
    const auto before = snapshot(pool->dir.path);
    check_with({pool->dir.path.string()});
    EXPECT_EQ(snapshot(pool->dir.path), before);
    EXPECT_FALSE(pool->dir.has("qpool.lck"));
  }
}

// Without an argument the program checks the current folder, and its findings then name the file
// alone, with no path in front.
TEST(QpoolctlProgram, ChecksThePoolOfTheCurrentFolder) {
  DemoPool pool;
  const auto before = snapshot(pool.dir.path);
  const Ran clean = run_qpoolctl_in(pool.dir.path, "check");
  EXPECT_EQ(clean.code, 0) << clean.err;
  EXPECT_EQ(clean.out, "");
  pool.dir.write("4.usr", pool.dir.read("2.usr"));
  const Ran found = run_qpoolctl_in(pool.dir.path, "check");
  EXPECT_EQ(found.code, 1);
  EXPECT_EQ(found.out,
            "4.usr:1: the name \"PAT OKAFOR\" is also 2.usr's: a caller of that name is found in "
            "2.usr alone, so this file's picks are never loaded or saved, yet a results update "
            "scores them too\n");
  // The test's own extra file goes first; what is left must equal the snapshot taken before both
  // runs, times included.
  pool.remove("4.usr");
  EXPECT_EQ(snapshot(pool.dir.path), before);
}

TEST(QpoolctlProgram, ChecksAFolderNamedOnItsCommandLine) {
  DemoPool pool;
  pool.set_line("4.DAT", 2, "Otters Kestrel Hawks");
  // Started in /, the program can find the pool only through its argument.
  const Ran ran = run_qpoolctl_in("/", "check '" + pool.dir.path.string() + "'");
  EXPECT_EQ(ran.code, 1);
  EXPECT_EQ(ran.out, pool.dir.path.string() +
                         "/4.DAT:2: no comma between the teams: the door shows the whole line as "
                         "team 1, against no team 2\n");
  const Ran missing = run_qpoolctl_in("/", "check /nonexistent-pool");
  EXPECT_EQ(missing.code, 2);
  EXPECT_EQ(missing.err,
            "qpoolctl check: cannot read the pool's folder /nonexistent-pool: No such file or "
            "directory\n");
}

TEST(QpoolctlProgram, PrintsItsUsage) {
  struct Case {
    std::string args;
    int code;
    bool on_out;
  } cases[] = {{"", 2, false}, {"--help", 0, true}, {"-h", 0, true}, {"frobnicate", 2, false}};
  for (const Case& c : cases) {
    const Ran ran = run_qpoolctl_in("/", c.args);
    EXPECT_EQ(ran.code, c.code) << c.args;
    const std::string& usage = c.on_out ? ran.out : ran.err;
    EXPECT_NE(usage.find("usage: qpoolctl SUBCOMMAND [ARGUMENTS]"), std::string::npos) << c.args;
    // One line a subcommand: its synopsis, then its help after the column the longest one sets.
    EXPECT_NE(usage.find("\n  check [POOL_DIR]  "), std::string::npos) << usage;
    EXPECT_NE(usage.find("  report what in a pool's files"), std::string::npos) << usage;
    // The other stream must stay empty, so the usage text goes to one stream only.
    EXPECT_EQ(c.on_out ? ran.err : ran.out, "") << c.args;
  }
  EXPECT_NE(run_qpoolctl_in("/", "frobnicate").err.find("qpoolctl: no subcommand \"frobnicate\""),
            std::string::npos);
}

// The table's subcommands each get the words after their name.
TEST(Subcommands, RunTheOneNamedWithTheRestOfTheLine) {
  // Static, because the table's functions capture nothing and can reach only variables that
  // outlive the call.
  static std::vector<std::string> given;
  static const tools::Subcommand table[] = {
      {"first", "", "the first",
       [](const std::vector<std::string>&, std::ostream&, std::ostream&) { return 7; }},
      {"second", "[X]", "the second",
       [](const std::vector<std::string>& args, std::ostream& out, std::ostream&) {
         given = args;
         out << "ran";
         return 3;
       }},
  };
  std::ostringstream out, err;
  EXPECT_EQ(tools::run_subcommand(table, {"second", "a", "--b"}, out, err), 3);
  EXPECT_EQ(given, (std::vector<std::string>{"a", "--b"}));
  EXPECT_EQ(out.str(), "ran");
  EXPECT_EQ(tools::run_subcommand(table, {"first"}, out, err), 7);
  EXPECT_EQ(err.str(), "");
  // The help column is set by the longest synopsis: "second [X]" has 10 characters and two blanks
  // follow it, so "first", with 5, is followed by 7.
  EXPECT_EQ(tools::usage_text(table),
            "usage: qpoolctl SUBCOMMAND [ARGUMENTS]\n\nThe sysop's tools of the qpool door:\n"
            "  first       the first\n  second [X]  the second\n\nqpoolctl SUBCOMMAND --help "
            "shows the usage of one; man qpoolctl tells more.\n");
}

}  // namespace
}  // namespace qpool::test
