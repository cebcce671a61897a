#include "text/utf8_to_cp437.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "text/cp437.hpp"

namespace qpool::text {

namespace {

using HighByte = std::pair<char32_t, std::uint8_t>;

// The upper half of the code page, sorted by character for a binary search.
constexpr std::array<HighByte, 128> sorted_high_half() {
  std::array<HighByte, 128> table{};
  for (std::size_t i = 0; i < table.size(); ++i) {
    table[i] = {kCp437[0x80 + i], static_cast<std::uint8_t>(0x80 + i)};
  }
  std::sort(table.begin(), table.end());
  return table;
}

constexpr std::array<HighByte, 128> kHighHalf = sorted_high_half();

constexpr bool is_continuation(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

std::optional<std::uint8_t> cp437_high_byte(char32_t character) {
  const auto it = std::lower_bound(kHighHalf.begin(), kHighHalf.end(), HighByte{character, 0});
  if (it == kHighHalf.end() || it->first != character) return std::nullopt;
  return it->second;
}

void Utf8ToCp437::decode(std::span<const std::uint8_t> utf8, std::vector<std::uint8_t>& out) {
  for (const std::uint8_t byte : utf8) {
    if (remaining_ != 0 && is_continuation(byte)) {
      character_ = (character_ << 6) | (byte & 0x3F);
      if (--remaining_ == 0) finish(out);
      continue;
    }
    remaining_ = 0;  // whatever was begun is cut short: dropped
    if (byte < 0x80) {
      out.push_back(byte);
    } else {
      begin(byte);  // a stray continuation byte begins nothing
    }
  }
}

// C0h and C1h could only begin an overlong form of ASCII; F5h and above nothing at all.
void Utf8ToCp437::begin(std::uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) {
    remaining_ = 1;
    character_ = lead & 0x1F;
    least_ = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    remaining_ = 2;
    character_ = lead & 0x0F;
    least_ = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    remaining_ = 3;
    character_ = lead & 0x07;
    least_ = 0x10000;
  }
}

// Surrogates and characters beyond U+10FFFF are in no code page, so the table drops them too.
void Utf8ToCp437::finish(std::vector<std::uint8_t>& out) {
  if (character_ < least_) return;
  if (const auto byte = cp437_high_byte(character_)) out.push_back(*byte);
}

}  // namespace qpool::text
