#pragma once
// Texts as C strings hold them: a NUL byte ends the text, whatever follows it.
#include <string_view>

namespace qpool::text {

constexpr std::string_view until_nul(std::string_view text) {
  return text.substr(0, text.find('\0'));
}

}  // namespace qpool::text
