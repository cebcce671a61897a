#include "game/game_settings.hpp"

#include <cstdlib>

#include "door/platform/files.hpp"
#include "door/platform/text_file.hpp"
#include "pool/file_error.hpp"
#include "pool/program_end.hpp"

namespace qpool {

namespace {

constexpr std::size_t kLineMax = 80;
constexpr std::size_t kTitleWidth = 58;
constexpr std::size_t kPathWidth = 58;
constexpr std::size_t kBbsNameWidth = 33;

std::string without_line_end(std::string line) {
  if (!line.empty() && line.back() == '\n') line.pop_back();
  return line;
}

// A text cut to `width` characters; its line end, if it had one, is kept after the cut.
std::string cut_keeping_line_end(const std::string& line, std::size_t width) {
  const bool ended = !line.empty() && line.back() == '\n';
  std::string text = without_line_end(line).substr(0, width);
  if (ended) text += '\n';
  return text;
}

[[noreturn]] void missing_file(Game& game, std::string_view message) {
  game.door().console_clear_screen();
  game.door().console_write(message);
  game.door().pause_seconds(4);
  end_program(1);
}

}  // namespace

std::int16_t READ_GAME_CFG(Game& game) {
  end_if_call_ended(game.door());
  const auto found = pc::find_any_case(game.session.dir, "game.cfg");
  if (!found) missing_file(game, "Cannot find GAME.CFG - Program Aborting\r\n");
  auto file = pc::TextFile::open(*found);
  if (!file) REPORT_FILE_ERROR(game.door(), 1, game.session.dir);
  std::string lines[6];
  for (std::string& line : lines) line = file->read_line(kLineMax).value_or("");
  game.settings.game_title = cut_keeping_line_end(lines[0], kTitleWidth);
  game.settings.drop_file_path = without_line_end(lines[1]).substr(0, kPathWidth);
  game.settings.bbs_name = cut_keeping_line_end(lines[2], kBbsNameWidth);
  game.settings.drop_file_mode = static_cast<std::int16_t>(std::atoi(lines[5].c_str()));
  return game.settings.drop_file_mode;
}

void READ_DOOR_SYS(Game&) {}

}  // namespace qpool
