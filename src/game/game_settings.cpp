#include "game/game_settings.hpp"

#include <string>
#include <vector>

#include "door/call/drop_file_kinds.hpp"
#include "door/call/drop_files.hpp"
#include "pool/program_end.hpp"
#include "pool/settings_files.hpp"
#include "text/until_nul.hpp"

namespace qpool {

namespace {

constexpr std::size_t kTitleWidth = 58;
constexpr std::size_t kBbsNameWidth = 33;
constexpr std::size_t kGameCfgLines = 6;
constexpr std::size_t kDoorSysLines = 20;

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

// The start cannot go on: the message on the sysop's console, then the program ends.
[[noreturn]] void abort_start(Game& game, std::string_view message) {
  game.door().dos_clear_screen();
  game.door().dos_write(message);
  game.door().pause_seconds(4);
  end_program(1);
}

// GAME.CFG's line 2 without its line end, whatever its length. It ends at a NUL byte, as the file
// system would end it there, and blanks after it are no part of it.
std::string drop_file_path(const std::string& line) {
  std::string path(text::until_nul(without_line_end(line)));
  path.erase(path.find_last_not_of(" \t") + 1);
  return path;
}

// A DOOR.SYS line without its line end, seen up to a NUL byte as the texts it fills end there.
std::string door_sys_text(std::string line) {
  line = without_line_end(std::move(line));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return std::string(text::until_nul(line));
}

// Line 1 is COMn:; only COM0 to COM2 are taken, any other leaves the port as it was.
void keep_com_port(door::CallerInfo& caller, std::string_view line) {
  if (line.size() >= 4 && line[3] >= '0' && line[3] <= '2') {
    caller.com_port = static_cast<std::uint16_t>(line[3] - '0');
  }
}

void keep_door_sys_lines(Game& game, const std::vector<std::string>& line) {
  using door::CallerWidths;
  namespace field = door::field;
  door::CallerInfo& caller = game.door().caller;
  keep_com_port(caller, line[0]);
  caller.dte_speed = field::text(line[1], CallerWidths::dte_speed);
  caller.connect_speed = caller.com_port == 0 ? "Local" : caller.dte_speed;
  caller.node_text = field::text(line[3], CallerWidths::node_text);
  caller.user_name = field::text(line[9], CallerWidths::user_name);
  caller.city = field::text(line[10], CallerWidths::city);
  caller.security_text = field::text(line[14], CallerWidths::security_text);
  caller.security_level = static_cast<std::uint8_t>(field::number(line[14]));
  // The door reads no file in this mode, so the caller's time comes from here too.
  caller.minutes_left = field::number(line[18], 5);
  game.door().state().color_enabled = !line[19].empty() && line[19][0] == 'G' ? 1 : 0;
}

bool names_door32_sys(std::string_view path) {
  const auto named = door::kind_of_file_name(path);
  return named && named->kind == door::DropFileKind::DOOR32_SYS;
}

}  // namespace

std::int16_t READ_GAME_CFG(Game& game) {
  end_if_call_ended(game.door());
  const auto read = read_game_cfg_lines(game.session, kGameCfgLines);
  if (!read) abort_start(game, "Cannot find GAME.CFG - Program Aborting\r\n");
  const std::vector<std::string>& lines = *read;
  game.settings.game_title = cut_keeping_line_end(lines[0], kTitleWidth);
  game.settings.drop_file_path = drop_file_path(lines[1]);
  game.settings.bbs_name = cut_keeping_line_end(lines[2], kBbsNameWidth);
  game.settings.drop_file_mode = door::field::number(lines[5]);
  game.session.game_title = game.settings.game_title;
  game.session.bbs_name = game.settings.bbs_name;
  return game.settings.drop_file_mode;
}

void READ_DOOR_SYS(Game& game) {
  end_if_call_ended(game.door());
  // DOOR32.SYS's lines mean other things than DOOR.SYS's: read so, its caller would be wrong.
  if (names_door32_sys(game.settings.drop_file_path)) {
    abort_start(game,
                "Mode 2 of GAME.CFG reads DOOR.SYS only, not DOOR32.SYS - Program Aborting\r\n");
  }
  auto lines = read_door_sys_lines(game.session, game.settings.drop_file_path, kDoorSysLines);
  if (!lines) abort_start(game, "Cannot find DOOR.SYS - Program Aborting\r\n");
  for (std::string& line : *lines) line = door_sys_text(std::move(line));
  keep_door_sys_lines(game, *lines);
}

}  // namespace qpool
