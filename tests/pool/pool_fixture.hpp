#pragma once
// A pool in a fresh temporary directory and a session on the simulated door, for the tests of
// the pool's files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "disk/temp_file.hpp"
#include "door/call/drop_files.hpp"
#include "pool/file_error.hpp"
#include "pool/pool_files.hpp"
#include "pool/program_end.hpp"
#include "support/program_exit.hpp"
#include "support/sim_door.hpp"
#include "support/temp_dir.hpp"

namespace qpool::test {

class PoolTest : public ::testing::Test {
 protected:
  PoolTest() { sim.open_remote(false); }

  // What the caller has received since the last call.
  std::string sent() { return sim.fossil_->take_sent(); }
  // The caller `name` as a drop file's reader leaves him: the BBS's bytes kept, control bytes
  // blanked in the name the door shows and stores.
  void caller(const std::string& name) {
    sim.door.caller.user_name = name;
    door::blank_caller_controls(sim.door.caller);
  }
  // A POOL.CFG of status, period, updater and sport, CR LF after each line.
  void pool_cfg(const std::string& status, int period, const std::string& updater = "JO SYSOP",
                char sport = 'F') {
    dir.write("POOL.CFG", status + "\r\n" + std::to_string(period) + "\r\n" + updater + "\r\n" +
                              sport + "\r\n");
  }
  // A schedule of `games` games named T1k,T2k.
  void schedule(int period, int games, const std::string& title = "WEEK OF PLAY") {
    std::string text = title + "\r\n";
    for (int k = 1; k <= games; ++k) {
      text += "T1" + std::to_string(k) + ",T2" + std::to_string(k) + "\r\n";
    }
    dir.write(std::to_string(period) + ".DAT", text);
  }
  int error_code_written() {
    const std::string text = dir.read("error.fil");
    for (int code = 1; code <= 16; ++code) {
      if (text == std::string(file_error_text(static_cast<FileError>(code))) + "\r\n") {
        return code;
      }
    }
    return 0;
  }

  // The temporary files of the writers that are in the pool's directory.
  std::vector<std::string> temp_files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path)) {
      const std::string name = entry.path().filename().string();
      if (disk::is_temp_file_name(name)) names.push_back(name);
    }
    return names;
  }

  TempDir dir;
  SimDoor sim;
  Session s{sim.door, dir.path};
};

}  // namespace qpool::test
