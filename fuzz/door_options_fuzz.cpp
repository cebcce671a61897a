// Any command line, the input's NUL bytes parting its arguments, through the door's own "--"
// options and then the PORT option, as the start-up reads them. The words keep their order and
// their bytes, the first is always the program's name, a word before a lone "--" never looks like
// an option, an error is one line and leaves the options read so far, and the PORT option is
// the same read twice, its IRQ one of 0 to 7 and a word without PORT no option at all.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "door/call/command_line.hpp"
#include "door/call/port_option.hpp"
#include "fuzz_support.hpp"
#include "text/letter_case.hpp"

namespace {

using qpool::door::PortOption;
using qpool::fuzz::check;

std::vector<std::string> arguments_of(std::string_view input) {
  std::vector<std::string> args{"qpool"};
  for (std::size_t at = 0; at <= input.size() && !input.empty();) {
    const std::size_t end = std::min(input.find('\0', at), input.size());
    args.emplace_back(input.substr(at, end - at));
    at = end + 1;
  }
  return args;
}

// The words are the arguments that are not options, in their order.
void check_words(const std::vector<std::string>& args, const qpool::door::CommandLineResult& read) {
  const std::vector<std::string>& words = read.line.words;
  check(!words.empty() && words[0] == args[0]);
  std::size_t at = 1;
  bool ended = false;
  for (std::size_t i = 1; i < words.size(); ++i) {
    // Before a lone "--" an argument that begins with "--" is an option, never a word.
    while (at < args.size() && (args[at] != words[i] || (!ended && args[at].starts_with("--")))) {
      if (args[at] == "--") ended = true;
      ++at;
    }
    check(at < args.size());  // every word is one of the arguments, in order
    ++at;
  }
  check(read.error.find('\n') == std::string::npos);
  if (read.error.empty()) check(words.size() <= args.size());
}

bool holds_port(std::string_view word) {
  return qpool::text::upper_cased(std::string(word.substr(0, 15))).find("PORT") !=
         std::string::npos;
}

void check_port(std::optional<std::string_view> word1, std::optional<std::string_view> word2) {
  const PortOption option = qpool::door::parse_port_option(word1, word2);
  check(option == qpool::door::parse_port_option(word1, word2));
  const bool any = (word1 && holds_port(*word1)) || (word2 && holds_port(*word2));
  check(any == (option.kind != PortOption::Kind::NONE));
  if (option.kind == PortOption::Kind::UART) check(option.irq <= 7 && option.fossil_port == 0);
  if (option.kind == PortOption::Kind::FOSSIL) check(option.base == 0 && option.irq == 0);
  if (option.kind == PortOption::Kind::NONE || option.kind == PortOption::Kind::INVALID) {
    check(option.base == 0 && option.irq == 0 && option.fossil_port == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> args =
      arguments_of(std::string_view(reinterpret_cast<const char*>(data), size));
  const auto read = qpool::door::read_command_line(args);
  check_words(args, read);
  const qpool::door::CommandLine& line = read.line;
  std::optional<std::string_view> word1;
  if (line.words.size() >= 2) word1 = line.words[1];
  check_port(word1, line.port_word());
  // Each argument alone as the PORT word, as a BBS's door entry most often gives it.
  for (std::size_t i = 1; i < args.size() && i < 8; ++i) check_port(std::nullopt, args[i]);
  return 0;
}
