#pragma once
// The sysop's tools are subcommands of one program, qpoolctl: each is a name, the synopsis of its
// arguments, one line of help and the function that runs it. The program's main holds the table
// of them; run_subcommand picks the one a command line names.
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qpool::tools {

// The exit codes every subcommand keeps to.
inline constexpr int kExitDone = 0;
inline constexpr int kExitUsage = 2;  // a wrong command line
// The subcommand would not do what it was asked, and has said why (a new season while a call
// runs, the standings of a folder whose files span seasons).
inline constexpr int kExitRefused = 1;

struct Subcommand {
  std::string_view name;      // "check"
  std::string_view synopsis;  // its arguments, as the usage shows them: "[POOL_DIR]"
  std::string_view help;      // one line
  // Runs it with the arguments after its name; what it returns is the program's exit code.
  int (*run)(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
};

// The usage of the program: a line per subcommand of `table`.
std::string usage_text(std::span<const Subcommand> table);

// Runs the subcommand `args[0]` names with the rest of `args`. Without a subcommand, or with one
// that `table` does not hold, the usage goes to `err` and the code is kExitUsage; "--help" (or
// "-h", or "help") puts it on `out` and the code is kExitDone.
int run_subcommand(std::span<const Subcommand> table, const std::vector<std::string>& args,
                   std::ostream& out, std::ostream& err);

// Tells a subcommand's arguments apart: its options (words that begin with "-") and its other
// words, all words after "--" being of the others.
struct Arguments {
  std::vector<std::string> options;
  std::vector<std::string> words;
};
Arguments split_arguments(const std::vector<std::string>& args);

// The usage line of one subcommand: "usage: qpoolctl check [POOL_DIR]".
std::string usage_line(const Subcommand& subcommand);

}  // namespace qpool::tools
