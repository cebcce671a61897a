#pragma once
// Letters without regard to case, as the door meets them in names, paths and options: only the
// letters a to z have another case. Bytes above 7Fh are code-page characters and stay as they
// are, whatever locale the sysop's terminal runs in.
#include <string>
#include <string_view>

namespace qpool::text {

constexpr char upper_cased(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr char lower_cased(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string upper_cased(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = upper_cased(c);
  return out;
}

inline std::string lower_cased(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lower_cased(c);
  return out;
}

// True when `a` and `b` are the same text but for the case of their letters.
constexpr bool equal_without_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upper_cased(a[i]) != upper_cased(b[i])) return false;
  }
  return true;
}

}  // namespace qpool::text
