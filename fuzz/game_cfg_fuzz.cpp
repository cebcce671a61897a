// Any bytes as GAME.CFG, read by the game's settings reader on the simulated machine: nothing
// read past the file, the title and the BBS's name within their widths with a line end only at
// their end, and the drop file's path one line of the file without its line end, NULs or the
// blanks after it.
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

using qpool::fuzz::check;

// A text cut to `width` that may end in the line end it had.
void check_cut_line(const std::string& text, std::size_t width) {
  const std::size_t end = text.find('\n');
  check(end == std::string::npos || end + 1 == text.size());
  check(text.size() <= width + (end == std::string::npos ? 0 : 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  qpool::fuzz::ScratchDir dir;
  qpool::fuzz::write_file(dir.path / "GAME.CFG", input);
  qpool::sim::SimMachine machine;
  qpool::door::Door door(machine.pc());
  qpool::Game game(door, {"qpool"}, dir.path);
  std::int16_t mode = 0;
  try {
    mode = qpool::READ_GAME_CFG(game);
  } catch (const qpool::ProgramEnd&) {
    std::abort();  // the file is there and is a file: it is always read
  }
  const qpool::GameSettings& settings = game.settings;
  check(mode == settings.drop_file_mode);
  check_cut_line(settings.game_title, 58);
  check_cut_line(settings.bbs_name, 33);
  const std::string& path = settings.drop_file_path;
  check(path.find('\n') == std::string::npos && path.find('\0') == std::string::npos);
  check(path.empty() || (path.back() != ' ' && path.back() != '\t'));
  check(input.find(path) != std::string_view::npos);
  check(game.session.game_title == settings.game_title);
  check(game.session.bbs_name == settings.bbs_name);
  return 0;
}
