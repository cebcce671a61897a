#pragma once
// qpoolctl check [POOL_DIR]: reads a pool's folder, writes nothing in it (not even the pool's
// lock), and reports everything in its files that the door would show wrongly or not at all,
// with the file and line, through the pool's own readers.
#include <cstddef>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace qpool::tools {

// The arguments of the subcommand, as its usage shows them.
inline constexpr std::string_view kCheckArguments = "[POOL_DIR]";

// The exit code of a check that found something; a clean pool gives kExitDone, a folder that
// cannot be read kExitUsage (subcommand.hpp).
inline constexpr int kExitFindings = 1;

struct Finding {
  std::string file;      // the file's name in the pool's folder, as it stands on disk
  std::size_t line = 0;  // from 1; 0 for a finding of the whole file
  std::string message;   // what is wrong, and what the door does with it
};

// Every finding in the pool folder `dir`, file by file (POOL.CFG, the schedules, the player files,
// WIN.FIL, TOP_PICK.FIL), each file's by line. Bytes of the files that are not plain text are
// shown escaped (\xNN), so that no finding writes a control sequence to the sysop's terminal.
std::vector<Finding> check_pool(const std::filesystem::path& dir);

// "FILE:LINE: message", or "FILE: message" for a whole file; FILE has the folder before it
// unless the folder is the current one.
std::string finding_line(const std::filesystem::path& dir, const Finding& finding);

// The subcommand: the findings on `out`, one a line; errors of the command line or the folder on
// `err`.
int check_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace qpool::tools
