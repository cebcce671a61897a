/*
 * Turns a pool subcommand's arguments into a folder and its options, and probes that folder before
 * the work starts. The caller runs the parser first, ends with `code` when it gets nothing back,
 * and otherwise passes the parsed folder on to the probe.
 */
#include "tools/pool_folder.hpp"

#include <algorithm>
#include <ostream>
#include <system_error>

namespace qpool::tools {

std::optional<PoolCommandLine> read_pool_command_line(
    const Subcommand& subcommand, const std::vector<std::string>& args,
    std::initializer_list<std::string_view> allowed, std::ostream& out, std::ostream& err,
    int& code) {
  const Arguments split = split_arguments(args);
  PoolCommandLine line;
  // The first --help or unknown option decides, before folders are counted: `--help --bad` ends
  // with kExitDone, `--bad --help` with kExitUsage.
  for (const std::string& option : split.options) {
    if (option == "--help" || option == "-h") {
      out << usage_line(subcommand) << "\n";
      code = kExitDone;
      return std::nullopt;
    }
    if (std::find(allowed.begin(), allowed.end(), option) == allowed.end()) {
      err << usage_line(subcommand) << "\n";
      code = kExitUsage;
      return std::nullopt;
    }
    line.options.push_back(option);
  }
  if (split.words.size() > 1) {
    err << usage_line(subcommand) << "\n";
    code = kExitUsage;
    return std::nullopt;
  }
  line.dir = split.words.empty() ? "." : split.words[0];
  return line;
}

bool pool_folder_readable(std::string_view name, const std::filesystem::path& dir,
                          std::ostream& err) {
  std::error_code ec;
  // Opening the listing is the whole test; given `ec`, a failure to open lands there instead of
  // being thrown.
  std::filesystem::directory_iterator listing(dir, ec);
  if (!ec) return true;
  err << "qpoolctl " << name << ": cannot read the pool's folder " << dir.string() << ": "
      << ec.message() << "\n";
  return false;
}

}  // namespace qpool::tools
