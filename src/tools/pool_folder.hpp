#pragma once
// The command line of a subcommand that works on one pool folder: `[POOL_DIR]` and a few options
// of its own, the folder being the current one when none is named; and the first thing such a
// subcommand does, making sure the folder can be read.
#include <filesystem>
#include <initializer_list>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/subcommand.hpp"

namespace qpool::tools {

struct PoolCommandLine {
  std::filesystem::path dir;         // "." when none is named
  std::vector<std::string> options;  // those of `allowed` that were given
};

// The folder and options of `args`, or, with the code to end with in `code`: the usage on `out`
// for --help (kExitDone), the usage on `err` for an option not `allowed` or a second folder
// (kExitUsage).
std::optional<PoolCommandLine> read_pool_command_line(
    const Subcommand& subcommand, const std::vector<std::string>& args,
    std::initializer_list<std::string_view> allowed, std::ostream& out, std::ostream& err,
    int& code);

// True when `dir` is a folder this process can list; otherwise says why on `err`, after
// "qpoolctl NAME: ".
bool pool_folder_readable(std::string_view name, const std::filesystem::path& dir,
                          std::ostream& err);

}  // namespace qpool::tools
