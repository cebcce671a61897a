// A whole call over our own UART driver on the simulated machine: the drop file names COM1, the
// caller is on a simulated modem line behind a 16550A, and plays the demo pool from the main
// menu through make selections to the farewell screen.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "game/entry.hpp"
#include "sim/sim_clock.hpp"
#include "support/drop_file_text.hpp"
#include "support/sim_door.hpp"
#include "support/temp_dir.hpp"

namespace qpool::test {
namespace {

namespace fs = std::filesystem;

// The caller: waits for each prompt on the screen the door sent, then types its keys.
class ScriptedCaller {
 public:
  struct Step {
    std::string_view prompt;
    std::string_view keys;
  };
  ScriptedCaller(sim::SimMachine& machine, sim::SimLine& line, std::vector<Step> steps)
      : machine_(machine), line_(line), steps_(std::move(steps)) {
    look_in(50);
  }
  std::size_t steps_done() const { return next_; }

 private:
  void look_in(std::uint64_t ms) {
    machine_.clock().at(machine_.clock().now_ms() + ms, [this] { look(); });
  }
  void look() {
    if (next_ == steps_.size()) return;
    const std::size_t at = line_.sent.find(steps_[next_].prompt, seen_);
    if (at != std::string::npos) {
      seen_ = at + steps_[next_].prompt.size();
      line_.type(steps_[next_].keys);
      ++next_;
    }
    look_in(50);
  }

  sim::SimMachine& machine_;
  sim::SimLine& line_;
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  std::size_t seen_ = 0;
};

TEST(UartCall, ACallerOnCom1PlaysMakeSelectionsToTheFarewell) {
  TempDir dir;
  fs::copy(fs::path(QPOOL_SOURCE_DIR) / "examples/demo-pool", dir.path);
  dir.write("DOOR.SYS", DoorSys::remote("COM1:", "DANA WHITLOCK").text());
  dir.write("GAME.CFG", "THE QUORVANDALE FOOTBALL POOL\r\n" + (dir.path / "DOOR.SYS").string() +
                            "\r\nTHE NIGHT OWL BBS\r\n");
  SimDoor sim;
  sim.machine.clock().set_idle_limit_ms(600'000);
  sim::SimLine& line = sim.machine.attach_line(1);
  ScriptedCaller caller(sim.machine, line,
                        {{"M A I N     M E N U", "M"},
                         {"(1,2,T,Q)", "1T22"},
                         {"IS THE INFORMATION CORRECT?", "Y"},
                         {"M A I N     M E N U", "Q"},
                         {"P I C K M A S T E R", " "}});
  Game game(sim.door, {"qpool", "DOOR.SYS"}, dir.path);
  int code = -1;
  try {
    code = run_program(game);
  } catch (const sim::SimIdleLimit&) {
  }
  EXPECT_EQ(code, 0) << line.sent.substr(line.sent.size() > 2000 ? line.sent.size() - 2000 : 0);
  EXPECT_EQ(caller.steps_done(), 5u);
  EXPECT_NE(line.sent.find("Thanks for playing"), std::string::npos);
  EXPECT_NE(line.sent.find("Returning to system, Please wait..."), std::string::npos);
  // The port is given back as the BBS left it: DTR up for the BBS, the vector free again.
  EXPECT_TRUE(line.dtr);
  EXPECT_EQ(sim.machine.uart(1).read(pc::Uart16550::kModemControl), 0x0B);
  EXPECT_FALSE(sim.machine.pc().dos_get_vector(0x0C));
}

}  // namespace
}  // namespace qpool::test
