/*
 * Looks up the first argument in a table of subcommands and hands the rest to the entry found,
 * whose result becomes the exit code. The usage text is built from that same table. Usage that was
 * asked for goes to `out`, while a missing or unknown name sends it to `err` with kExitUsage.
 */
#include "tools/subcommand.hpp"

#include <algorithm>
#include <ostream>

namespace qpool::tools {

namespace {

bool asks_for_help(std::string_view word) {
  return word == "--help" || word == "-h" || word == "help";
}

const Subcommand* find_subcommand(std::span<const Subcommand> table, std::string_view name) {
  const auto it = std::find_if(table.begin(), table.end(),
                               [&](const Subcommand& sub) { return sub.name == name; });
  // Points into the caller's table, so it is good only as long as that table is.
  return it == table.end() ? nullptr : &*it;
}

}  // namespace

std::string usage_line(const Subcommand& subcommand) {
  std::string line = "usage: qpoolctl " + std::string(subcommand.name);
  if (!subcommand.synopsis.empty()) line += " " + std::string(subcommand.synopsis);
  return line;
}

std::string usage_text(std::span<const Subcommand> table) {
  std::size_t width = 0;
  for (const Subcommand& sub : table) {
    // The 1 is the blank between name and synopsis, so the resize below pads and never cuts:
    // "standings [POOL_DIR] [--ansi]" takes 9 + 1 + 19 = 29 columns.
    width = std::max(width, sub.name.size() + 1 + sub.synopsis.size());
  }
  std::string text =
      "usage: qpoolctl SUBCOMMAND [ARGUMENTS]\n\nThe sysop's tools of the qpool door:\n";
  for (const Subcommand& sub : table) {
    std::string call = std::string(sub.name) + " " + std::string(sub.synopsis);
    call.resize(width, ' ');
    text += "  " + call + "  " + std::string(sub.help) + "\n";
  }
  return text + "\nqpoolctl SUBCOMMAND --help shows the usage of one; man qpoolctl tells more.\n";
}

int run_subcommand(std::span<const Subcommand> table, const std::vector<std::string>& args,
                   std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    err << usage_text(table);
    return kExitUsage;
  }
  if (asks_for_help(args[0])) {
    out << usage_text(table);
    return kExitDone;
  }
  const Subcommand* sub = find_subcommand(table, args[0]);
  if (sub == nullptr) {
    err << "qpoolctl: no subcommand \"" << args[0] << "\"\n\n" << usage_text(table);
    return kExitUsage;
  }
  return sub->run(std::vector<std::string>(args.begin() + 1, args.end()), out, err);
}

Arguments split_arguments(const std::vector<std::string>& args) {
  Arguments split;
  bool options_end = false;
  for (const std::string& arg : args) {
    // The first `--` is dropped and makes all that follows words, so `-- -old` names a folder
    // `-old`; a second `--` is itself a word. A lone `-` is too short to be an option.
    if (!options_end && arg == "--") {
      options_end = true;
    } else if (!options_end && arg.size() > 1 && arg[0] == '-') {
      split.options.push_back(arg);
    } else {
      split.words.push_back(arg);
    }
  }
  return split;
}

}  // namespace qpool::tools
