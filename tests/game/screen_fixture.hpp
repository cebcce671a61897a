#pragma once
// A remote caller on the simulated machine whose screen is read the way the caller sees it: what
// the door sent, through the checking terminal.
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "pool/program_end.hpp"
#include "pool/session.hpp"
#include "support/program_exit.hpp"
#include "support/sim_door.hpp"
#include "support/temp_dir.hpp"
#include "support/vterm_screen.hpp"

namespace qpool::test {

inline std::filesystem::path expected_screen(const std::string& name) {
  return std::filesystem::path(QPOOL_SOURCE_DIR) / "tests/game/screens" / (name + ".screen");
}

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
  sim::SimFossil& fossil;
  Session session;
};

}  // namespace qpool::test
