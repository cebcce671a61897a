#pragma once
// Runs of the pool's routines in child processes forked from the test, each on its own door, for
// the tests of several nodes at once and of a process killed at any moment.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "pool/pool_files.hpp"
#include "pool/program_end.hpp"
#include "support/child_wait.hpp"
#include "support/sim_door.hpp"

namespace qpool::test {

// A caller's run as the door makes it when the caller confirms picks and quits: the pool and the
// player file are read, the picks saved. The period is the pick line's (POOL.CFG's period is
// passed over, so that one pool takes picks of several periods). The code the program ended
// with, or 0.
inline int save_picks_as(const std::filesystem::path& dir, const std::string& name,
                         const std::string& pick_line) {
  SimDoor sim;
  sim.machine.clock().follow_real_time();  // the other nodes wait in real time
  sim.open_local(false);
  sim.door.caller.user_name = name;
  Session s(sim.door, dir);
  try {
    READ_POOL_CFG(s);
    s.config.current_period = static_cast<std::int16_t>(period_of_line(pick_line));
    IS_PLAYER_NEW(s);
    s.player.pick_line = pick_line;
    s.player.has_picks = 'Y';
    SAVEPICKS(s);
  } catch (const ProgramEnd& end) {
    return end.code;
  }
  return 0;
}

// A results update of the current period, as the updater's run makes it once the results are
// confirmed; ends with SAVE_CONFIG opening the next period.
inline int update_period(const std::filesystem::path& dir, const std::string& result_marks) {
  SimDoor sim;
  sim.machine.clock().follow_real_time();  // the other nodes wait in real time
  sim.open_local(false);
  Session s(sim.door, dir);
  try {
    READ_POOL_CFG(s);
    TEAMLOAD(s);
    s.result_line = std::to_string(s.config.current_period) + "-" + result_marks + "\n";
    record_results(s);
  } catch (const ProgramEnd& end) {
    return end.code;
  }
  return -1;
}

// Forks a child that runs `work` and ends with its result as exit code.
inline pid_t fork_child(const std::function<int()>& work) {
  const pid_t pid = fork();
  if (pid == 0) {
    alarm(120);  // a child that hangs for any reason cannot outlive the test run
    int code = 99;
    try {
      code = work();
    } catch (...) {
    }
    _exit(code);
  }
  return pid;
}

// The exit code of a child, or -1 when it did not exit by itself. The bound is past the pool
// lock's two minutes, the longest a node honestly waits.
inline int wait_child(pid_t pid) { return exit_code_within(pid, std::chrono::seconds(180)); }

}  // namespace qpool::test
