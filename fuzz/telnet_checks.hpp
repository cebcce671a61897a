#pragma once
// What both telnet fuzz targets hold the door's telnet side to.
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz_support.hpp"

namespace qpool::fuzz {

// The door's answers are whole negotiations: IAC, then WILL, WONT, DO or DONT, then the option.
inline void check_answers(const std::vector<std::uint8_t>& answers) {
  check(answers.size() % 3 == 0);
  for (std::size_t i = 0; i < answers.size(); i += 3) {
    check(answers[i] == 0xFF && answers[i + 1] >= 0xFB && answers[i + 1] <= 0xFE);
  }
}

// True when the peer's bytes may begin a compressed stream (IAC SB COMPRESS2), after which the
// door's view of them is not the plain bytes.
inline bool marks_compression(const std::vector<std::uint8_t>& all) {
  const std::string_view text(reinterpret_cast<const char*>(all.data()), all.size());
  return text.find("\xFA\x56") != std::string_view::npos;
}

}  // namespace qpool::fuzz
