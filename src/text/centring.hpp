#pragma once
// The centring of a text on the 80-column screen, which every centred heading and title uses.
#include <cstddef>

namespace qpool::text {

constexpr std::size_t kScreenWidth = 80;

// The blanks in front of a text of `length` characters that centre it: half of what the line has
// left, rounded down; none for a text as wide as the line or wider.
constexpr std::size_t centring_blanks(std::size_t length, std::size_t width = kScreenWidth) {
  return length < width ? (width - length) / 2 : 0;
}

}  // namespace qpool::text
