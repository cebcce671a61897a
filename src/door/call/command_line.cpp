/*
 * Splits the arguments into the door's own options and the plain words left over. One pass runs
 * from the program's name to the end: a word is copied to the result in its order, and an option
 * goes to one function that sets its field or returns a reason. The first reason ends the pass, so
 * the result then holds just what came before it, and callers have to look at the error before
 * they use the line.
 */
#include "door/call/command_line.hpp"

#include <algorithm>
#include <charconv>

namespace qpool::door {

namespace {

// An option that is only there or not.
struct Flag {
  std::string_view name;
  // A pointer to member, so that a table row can name its field before there is a DoorOptions to
  // set it in.
  bool DoorOptions::*field;
};
constexpr Flag kFlags[] = {
    {"--stdio", &DoorOptions::stdio},
    {"--telnet", &DoorOptions::telnet},
    {"--utf8", &DoorOptions::utf8},
    {"--home-after-clear", &DoorOptions::home_after_clear},
    {"--real-name", &DoorOptions::real_name},
    {"--local-screen", &DoorOptions::local_screen},
    {"--verbose", &DoorOptions::verbose},
    {"--help", &DoorOptions::help},
    {"--version", &DoorOptions::version},
};

// A TCP port, 1 to 65535, written in decimal digits alone.
std::optional<std::uint16_t> tcp_port(std::string_view text) {
  // An unsigned from_chars takes no sign and no leading space, so "-1" and " 80" fail outright.
  // "80x" parses as 80 but stops short of the end, and "70000" parses whole and fails the range
  // test.
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value == 0 || value > 65535) {
    return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

// An option's name as standard error shows it: a control byte (a line end, an ESC) as \xNN, so
// that the reason stays one line and writes no control sequence to the sysop's terminal.
std::string shown_name(std::string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  for (char c : name) {
    // Through unsigned char, since a plain char may be negative and would then index kHex out of
    // range. ESC, 1Bh, comes out as \x1B.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      shown += {'\\', 'x', kHex[byte >> 4], kHex[byte & 0x0F]};
    } else {
      shown += c;
    }
  }
  return shown;
}

// Takes one option into `options`; the reason it cannot be taken otherwise.
std::string take_option(std::string_view arg, DoorOptions& options) {
  // The first '=' divides the two, so a path may hold more of them: "--drop-file=a=b" gives the
  // path "a=b".
  const std::size_t equals = arg.find('=');
  const std::string_view name = arg.substr(0, equals);
  const bool has_value = equals != std::string_view::npos;
  const std::string_view value = has_value ? arg.substr(equals + 1) : std::string_view();
  const auto* flag = std::find_if(std::begin(kFlags), std::end(kFlags),
                                  [&](const Flag& f) { return f.name == name; });
  if (flag != std::end(kFlags)) {
    // Even an empty value is refused, as in "--stdio=".
    if (has_value) return std::string(name) + " takes no value";
    options.*flag->field = true;
    return {};
  }
  if (name == "--connect") {
    options.connect_port = tcp_port(value);
    if (!options.connect_port) return "--connect needs a TCP port, 1 to 65535: --connect=PORT";
    return {};
  }
  if (name == "--drop-file") {
    if (value.empty()) return "--drop-file needs the drop file's path: --drop-file=PATH";
    options.drop_file = std::string(value);
    return {};
  }
  return "unknown option " + shown_name(name) + " (qpool --help lists the options)";
}

}  // namespace

CommandLineResult read_command_line(const std::vector<std::string>& args) {
  CommandLineResult result;
  bool options_ended = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // The program's name is a word even if it begins with "--". A second lone "--" is a word too,
    // as the options have ended by then.
    if (i == 0 || options_ended || !arg.starts_with("--")) {
      result.line.words.push_back(arg);
    } else if (arg == "--") {
      options_ended = true;
    } else if (std::string error = take_option(arg, result.line.options); !error.empty()) {
      result.error = std::move(error);
      return result;
    }
  }
  return result;
}

CommandLineResult read_command_line(int argc, const char* const* argv) {
  return read_command_line(std::vector<std::string>(argv, argv + argc));
}

// Nothing ties this text to kFlags or take_option: a new option needs its line here as well.
std::string_view command_line_help() {
  return "usage: qpool [options] [word] [PORT-option]\n"
         "  PORT:F:n            the caller is on FOSSIL port n-1 (PORT:F:1: standard I/O)\n"
         "  PORT:base:irq       the caller is on the UART at that address (PORT:3F8:4)\n"
         "  --connect=PORT      connect to 127.0.0.1:PORT: that socket is the caller's line\n"
         "  --stdio             standard input and output are the caller's line\n"
         "  --drop-file=PATH    the drop file to read, in place of GAME.CFG's line 2\n"
         "  --telnet            the line is the caller's own telnet connection\n"
         "  --utf8              the caller's terminal speaks UTF-8 (homes after a clear too)\n"
         "  --home-after-clear  send ESC[H after every ESC[2J\n"
         "  --real-name         take DOOR32.SYS's real name, not the alias\n"
         "  --local-screen      show the sysop's screen even when the line is a socket\n"
         "  --verbose           say on standard error which line the door took, and why\n"
         "  --help, --version   print this, or the version, and end\n";
}

}  // namespace qpool::door
