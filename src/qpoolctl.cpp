// qpoolctl: the sysop's tools for a pool, beside the door. `qpoolctl COMMAND [ARGS]`.
#include <cstdio>
#include <span>
#include <string_view>
#include <vector>

#include "tools/watch.hpp"

namespace {

struct Command {
  std::string_view name;
  int (*run)(std::span<const std::string_view> args);
  std::string_view usage;
};

constexpr Command kCommands[] = {
    {"watch", qpool::tools::watch_main, "watch [POOL_DIR] [--node N]"},
};

int usage() {
  std::fprintf(stderr, "usage:\n");
  for (const Command& command : kCommands) {
    std::fprintf(stderr, "  qpoolctl %.*s\n", static_cast<int>(command.usage.size()),
                 command.usage.data());
  }
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::vector<std::string_view> args(argv + 2, argv + argc);
  for (const Command& command : kCommands) {
    if (command.name == argv[1]) return command.run(args);
  }
  return usage();
}
