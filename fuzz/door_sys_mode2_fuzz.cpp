// Any bytes as the DOOR.SYS that the game reads itself in drop-file mode 2, named by a GAME.CFG
// of that mode: nothing read past the file, every caller's text within its width and without a
// line end (a CR within a line is the BBS's byte and stays), the port one of COM0 to COM2 and the
// speed "Local" exactly on COM0.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "door/call/door.hpp"
#include "fuzz_support.hpp"
#include "game/game_settings.hpp"
#include "pool/program_end.hpp"
#include "sim/sim_machine.hpp"

namespace {

using qpool::door::CallerInfo;
using qpool::door::CallerWidths;
using qpool::fuzz::check;

void check_text(const std::string& text, std::size_t width) {
  check(text.size() <= width);
  check(text.find_first_of(std::string_view("\n\0", 2)) == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  qpool::fuzz::ScratchDir dir;
  qpool::fuzz::write_file(dir.path / "GAME.CFG", "THE POOL\nDOOR.SYS\nTHE BBS\n\n\n2\n");
  qpool::fuzz::write_file(dir.path / "DOOR.SYS", input);
  qpool::sim::SimMachine machine;
  qpool::door::Door door(machine.pc());
  door.caller.com_port = 7;  // a port no DOOR.SYS line sets: kept when line 1 names none
  qpool::Game game(door, {"qpool"}, dir.path);
  try {
    check(qpool::READ_GAME_CFG(game) == 2);
    qpool::READ_DOOR_SYS(game);
  } catch (const qpool::ProgramEnd&) {
    std::abort();  // both files are there and are files: both are always read
  }
  const CallerInfo& c = door.caller;
  check(c.com_port <= 2 || c.com_port == 7);
  check_text(c.dte_speed, CallerWidths::dte_speed);
  check(c.com_port == 0 ? c.connect_speed == "Local" : c.connect_speed == c.dte_speed);
  check_text(c.node_text, CallerWidths::node_text);
  check_text(c.user_name, CallerWidths::user_name);
  check_text(c.city, CallerWidths::city);
  check_text(c.security_text, CallerWidths::security_text);
  check(door.state().color_enabled <= 1);
  return 0;
}
