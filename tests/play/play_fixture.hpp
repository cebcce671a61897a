#pragma once
// The fixture of the pool-play tests: a fresh pool directory, a remote caller on the simulated
// machine and the session the screens work on. Keys can be typed at a machine time, and what the
// caller had received by then is kept, so a test sees each screen the way the caller saw it.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>

#include "disk/text_file.hpp"
#include "pool/program_end.hpp"
#include "pool/session.hpp"
#include "sim/sim_clock.hpp"
#include "support/sim_door.hpp"
#include "support/temp_dir.hpp"
#include "support/vterm_screen.hpp"

namespace qpool::test {

class PlayTest : public ::testing::Test {
 protected:
  static constexpr int kReturned = -1;  // the feature returned to the menu loop

  PlayTest() : s(sim.door, dir_.path) { line = &sim.open_remote(); }
  const std::filesystem::path& dir() const { return dir_.path; }

  // Writes a pool file; the lines of `text` reach the disk with CR LF, as the sysop's do.
  void write(const std::string& name, std::string_view text) {
    dir_.write(name, disk::to_dos_text(text));
  }
  std::string read(const std::string& name) const { return dir_.read(name); }
  bool exists(const std::string& name) const { return dir_.has(name); }

  // The pool in memory and on disk, as READ_POOL_CFG would have left it.
  void pool(char status, int period, char sport = 'F') {
    PoolConfig& c = s.config;
    c.status_line = std::string(1, status) + "\n";
    c.period_text = std::to_string(period) + "\n";
    c.updater_line = "PAT UPDATER\n";
    c.sport_line = std::string(1, sport) + "\n";
    c.current_period = static_cast<std::int16_t>(period);
    c.season_over = status == 'C';
    write("POOL.CFG", c.status_line + c.period_text + c.updater_line + c.sport_line);
  }

  // n.DAT: the title and the games, each "TEAM 1,TEAM 2".
  void schedule(int period, std::string_view title, std::initializer_list<std::string_view> games) {
    std::string text = std::string(title) + "\n";
    for (std::string_view game : games) text += std::string(game) + "\n";
    write(std::to_string(period) + ".DAT", text);
  }

  // A player file, and the session's caller as its owner when `is_caller`.
  void player(int n, std::string_view name, std::initializer_list<std::string_view> lines,
              bool is_caller = false) {
    std::string text = std::string(name) + "\n";
    for (std::string_view l : lines) text += std::string(l) + "\n";
    write(std::to_string(n) + ".usr", text);
    if (is_caller) {
      s.player.OLDUSER = std::to_string(n) + ".usr";
      s.player.player_is_new = 'N';
    }
  }

  // Runs a feature; its exit code when it ended the program, kReturned when it returned.
  template <class F>
  int run(F&& feature) {
    try {
      feature();
      return kReturned;
    } catch (const ProgramEnd& end) {
      return end.code;
    } catch (const sim::SimIdleLimit&) {
      ADD_FAILURE() << "the door waited for a key that nobody typed";
      return -2;
    }
  }

  // Keys the caller types now: they wait in the line until the door reads them.
  void type(std::string_view keys) { line->type(keys); }
  // At machine time `at_ms` the bytes the caller has received are kept, then `keys` are typed.
  const std::string& type_at(std::uint64_t at_ms, std::string keys) {
    std::string& kept = snapshots_.emplace_back();
    sim.machine.clock().at(at_ms, [this, &kept, keys = std::move(keys)] {
      kept = line->sent;
      line->type(keys);
    });
    return kept;
  }

  // The caller's screen after `bytes`.
  static std::unique_ptr<VtermScreen> screen_of(std::string_view bytes) {
    auto screen = std::make_unique<VtermScreen>();
    screen->feed_cp437(bytes);
    return screen;
  }
  std::unique_ptr<VtermScreen> screen() const { return screen_of(line->sent); }

  static std::filesystem::path expected(const std::string& name) {
    return std::filesystem::path(QPOOL_SOURCE_DIR) / "tests/play/screens" / name;
  }

  std::uint64_t now_ms() { return sim.machine.clock().now_ms(); }

 private:
  TempDir dir_;

 protected:
  SimDoor sim;
  sim::SimFossil* line = nullptr;
  Session s;

 private:
  std::deque<std::string> snapshots_;
};

}  // namespace qpool::test
