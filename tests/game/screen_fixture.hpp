#pragma once
// A remote caller on the simulated machine whose screen is read the way the caller sees it: what
// the door sent, through the checking terminal.
#include <filesystem>
#include <functional>
#include <string>

#include <stdlib.h>

#include <gtest/gtest.h>

#include "pool/program_end.hpp"
#include "pool/session.hpp"
#include "support/sim_door.hpp"
#include "support/vterm_screen.hpp"

namespace qpool::test {

inline std::filesystem::path expected_screen(const std::string& name) {
  return std::filesystem::path(QPOOL_SOURCE_DIR) / "tests/game/screens" / (name + ".screen");
}

// The exit code a routine ended the program with, or -1 when it returned.
inline int exit_code_of(const std::function<void()>& routine) {
  try {
    routine();
  } catch (const ProgramEnd& end) {
    return end.code;
  }
  return -1;
}

// A scratch pool directory, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qpool-game-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class CallerScreen {
 public:
  explicit CallerScreen(bool colour = true, std::filesystem::path dir = ".")
      : fossil(sim.open_remote(colour)), session(sim.door, std::move(dir)) {}

  // The caller's screen as it stands after everything sent so far.
  std::unique_ptr<VtermScreen> screen() const {
    auto vt = std::make_unique<VtermScreen>();
    vt->feed_cp437(fossil.sent);
    return vt;
  }
  std::uint64_t now_ms() { return sim.machine.clock().now_ms(); }

  SimDoor sim;
  pc::SimFossil& fossil;
  Session session;
};

}  // namespace qpool::test
