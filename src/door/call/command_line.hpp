#pragma once
// The door's command line. Arguments that begin with "--" are the door's own options; they are
// taken out once, here, wherever they stand, and what is left keeps its place: the program's name,
// the word the door does not use, then the PORT option, as a BBS's door entry gives them. A lone
// "--" ends the options: everything after it is a word.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qpool::door {

struct DoorOptions {
  std::optional<std::uint16_t> connect_port;  // --connect=PORT: the line is 127.0.0.1:PORT
  bool stdio = false;                         // --stdio: standard input and output are the line
  std::optional<std::string> drop_file;       // --drop-file=PATH, in place of GAME.CFG's line 2
  bool telnet = false;            // --telnet: the line is the caller's own telnet connection
  bool utf8 = false;              // --utf8: the caller's terminal speaks UTF-8, not CP437
  bool home_after_clear = false;  // --home-after-clear: ESC[H follows every ESC[2J
  bool real_name = false;         // --real-name: DOOR32.SYS's real name, not the alias
  bool local_screen = false;      // --local-screen: the sysop's screen even on a socket line
  bool verbose = false;           // --verbose: say on standard error which line was taken, why
  bool help = false;
  bool version = false;
};

struct CommandLine {
  std::vector<std::string> words;  // the arguments that are not options, the program's name first
  DoorOptions options;
  // The second word, when there is one: where the door looks for a PORT option.
  std::optional<std::string_view> port_word() const {
    if (words.size() < 3) return std::nullopt;
    return words[2];
  }
};

// The command line read, or the one-line reason it cannot be (an unknown option, a value missing
// or malformed), for standard error.
struct CommandLineResult {
  CommandLine line;
  std::string error;  // empty when the line was read
};

CommandLineResult read_command_line(const std::vector<std::string>& args);
CommandLineResult read_command_line(int argc, const char* const* argv);

// The text --help prints: the usage and one line an option.
std::string_view command_line_help();

}  // namespace qpool::door
