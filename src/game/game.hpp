#pragma once
// One run of the program: the session the routines share, the game settings, the command line,
// and the flags of the exit path.
#include <cstdint>
#include <string>
#include <vector>

#include "door/call/command_line.hpp"
#include "pool/session.hpp"

namespace qpool {

struct GameSettings {
  std::string game_title;      // GAME.CFG line 1, with its line end
  std::string drop_file_path;  // line 2, without its line end
  std::string bbs_name;        // line 3, with its line end
  std::int16_t drop_file_mode = 0;
};

struct Game {
  Game(door::Door& door, door::CommandLine line, std::filesystem::path dir = ".")
      : session(door, std::move(dir)), command_line(std::move(line)) {}
  // A command line of words alone, without options.
  Game(door::Door& door, std::vector<std::string> words, std::filesystem::path dir = ".")
      : Game(door, door::CommandLine{.words = std::move(words), .options = {}}, std::move(dir)) {}

  door::Door& door() { return session.door; }

  Session session;
  GameSettings settings;
  door::CommandLine command_line;
  std::uint16_t door_is_open = 0;
  std::uint16_t door_closed = 0;
};

}  // namespace qpool
