#pragma once
// A small pool awaiting the results of period 4 and the writers that change it, each as its
// caller's run makes it, for the tests of what a writer does when it cannot write.
#include <map>
#include <string>

#include "pool_fixture.hpp"

namespace qpool::test {

class WritersTest : public PoolTest {
 protected:
  WritersTest() {
    pool_cfg("U", 4);  // open: a save checks that the period it picks for still is
    schedule(4, 2);
    schedule(5, 2);
    dir.write("0.usr", "ME\r\n3-12\r\n4-11\r\n");
    dir.write("1.usr", "YOU\r\n3-21\r\n");
    dir.write("win.fil", "3-12\r\n");
    dir.write("top_pick.fil", "ME,3,2,100\r\n");
    s.config.current_period = 4;
  }

 public:
  // A known caller changes the picks of a period in the file: the line is replaced.
  static void save_changed_picks(Session& s) { save_picks(s, "ME", "4-22\n"); }
  // A known caller saves picks of a period his file has no line for: the line is added.
  static void save_added_picks(Session& s) { save_picks(s, "YOU", "4-22\n"); }
  // A new caller's first save: a new player file.
  static void save_new_player(Session& s) { save_picks(s, "NEW ONE", "4-22\n"); }
  // The results of period 4: a record, the result line and the new POOL.CFG.
  static void update_results(Session& s) {
    READ_POOL_CFG(s);
    TEAMLOAD(s);
    s.result_line = "4-11\n";
    BEST_SCORE(s);
    s.config.status_line = "U\n";
    s.config.current_period = 5;
    s.config.period_text = "5\n";
    SAVE_CONFIG(s);
  }
  // POOL.CFG alone written back: the period closed.
  static void save_config(Session& s) {
    READ_POOL_CFG(s);
    s.config.status_line = "W\n";
    SAVE_CONFIG(s);
  }

 private:
  static void save_picks(Session& s, const std::string& name, const std::string& pick_line) {
    s.door.caller.user_name = name;
    IS_PLAYER_NEW(s);
    s.player.pick_line = pick_line;
    s.player.has_picks = 'Y';
    SAVEPICKS(s);
  }

 protected:
  // Every file of the pool by name, but for the error report and the lock file.
  std::map<std::string, std::string> pool_files() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path)) {
      const std::string name = entry.path().filename().string();
      if (name != "error.fil" && name != "qpool.lck") files[name] = dir.read(name);
    }
    return files;
  }
  // Puts the pool back as `files` had it, and nothing else.
  void restore(const std::map<std::string, std::string>& files) const {
    for (const auto& entry : std::filesystem::directory_iterator(dir.path)) {
      std::filesystem::remove_all(entry.path());
    }
    for (const auto& [name, text] : files) dir.write(name, text);
  }
  // Everything the local screen and the caller were shown (a file error before the door is open
  // goes to the local console).
  std::string shown() { return sim.machine.console().dos_text + sent(); }
};

using Writer = void (*)(Session&);

// A writer and the file error it ends with when it cannot write its first file.
struct WriterCase {
  const char* name;
  Writer run;
  int code;
};

inline const WriterCase kWriters[] = {
    {"ChangedPicks", &WritersTest::save_changed_picks, 13},
    {"AddedPicks", &WritersTest::save_added_picks, 13},
    {"NewPlayer", &WritersTest::save_new_player, 13},
    {"ResultsUpdate", &WritersTest::update_results, 15},
    {"PoolCfg", &WritersTest::save_config, 12},
};

inline std::string writer_name(const testing::TestParamInfo<WriterCase>& info) {
  return info.param.name;
}

}  // namespace qpool::test
