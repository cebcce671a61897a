// qpoolctl: the sysop's tools of the qpool door, one subcommand each. A tool is one line of the
// table below; it links the pool's door-free readers and the host's terminal, nothing of the door.
#include <iostream>
#include <string>
#include <vector>

#include "tools/check.hpp"
#include "tools/new_season.hpp"
#include "tools/standings.hpp"
#include "tools/subcommand.hpp"
#include "tools/watch.hpp"

namespace {

using qpool::tools::Subcommand;

constexpr Subcommand kSubcommands[] = {
    {"check", qpool::tools::kCheckArguments,
     "report what in a pool's files the door would show wrongly", qpool::tools::check_main},
    {"watch", qpool::tools::kWatchArguments,
     "watch a headless node of the pool and press the sysop's keys", qpool::tools::watch_command},
    {"standings", qpool::tools::kStandingsArguments,
     "the season so far, as text or as an ANSI bulletin", qpool::tools::standings_main},
    {"new-season", qpool::tools::kNewSeasonArguments,
     "put a season that is over away and ready the pool for the next",
     qpool::tools::new_season_main},
};

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return qpool::tools::run_subcommand(kSubcommands, args, std::cout, std::cerr);
}
