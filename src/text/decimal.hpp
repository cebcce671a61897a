#pragma once
// Numbers as the door's files and the BBS's drop files write them.
#include <string_view>

namespace qpool::text {

// A number as the door's files write it: the value of the text's leading decimal digits (no digits
// give 0), held at 99999 so that a runaway line cannot overflow it.
inline int leading_decimal(std::string_view text) {
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    if (value > 99999) return 99999;
  }
  return value;
}

}  // namespace qpool::text
