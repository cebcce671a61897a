/*
 * Builds a file of fixed offsets over a vector of blanks, so whatever newer and older do not write
 * stays a space. Their fields all end up in the first put, which does the copying.
 */
#include "support/pcboard_bytes.hpp"

#include <algorithm>

namespace qpool::test {

PcboardSys PcboardSys::newer() {
  PcboardSys f(129);
  f.put(0, "-1 0-1 0 ");  // display on, printer off, page bell on, alarm off, sysop next blank
  f.put(9, "-1Y ");       // error corrected, colour graphics, node chat
  f.text(13, "38400", 5).text(18, "14400", 5).put(23, {42, 0});
  f.text(25, "JOHN", 15).text(40, "SECRET", 12).put(52, {0x1C, 0x02, 5, 0});
  f.put(56, "09:30").text(84, "JOHN SMITH", 25).put(109, {60, 0}).put(111, {3});
  // "23:00" at 112 puts its colon at byte 114, which older leaves blank.
  f.put(112, "23:00-1 0").put(121, {0, 0, 0, 0}).put(125, "2").put(128, {1});
  return f;
}

PcboardSys PcboardSys::older() {
  PcboardSys f(128);
  f.put(0, "-1 0-1 0 ");
  f.text(10, "2400", 4).text(14, "JOHN SMITH", 25).text(41, "JOHN", 15);
  f.put(56, {'Y', 0}).put(70, {7, 0}).put(76, {0x00, 0x00, 0x61, 0x8D}).put(84, "09:30");
  f.put(125, "1");
  return f;
}

PcboardSys& PcboardSys::put(std::size_t offset, std::string_view text) {
  // A gap is filled with blanks: two characters at 130 of a 129-byte file make it 132 bytes.
  if (bytes_.size() < offset + text.size()) bytes_.resize(offset + text.size(), ' ');
  std::copy(text.begin(), text.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(offset));
  return *this;
}

PcboardSys& PcboardSys::put(std::size_t offset, std::initializer_list<std::uint8_t> bytes) {
  return put(offset, std::string(bytes.begin(), bytes.end()));
}

PcboardSys& PcboardSys::text(std::size_t offset, std::string_view text, std::size_t width) {
  // Longer text is cut to the width, so it cannot run into the next field.
  std::string field(text.substr(0, width));
  field.resize(width, ' ');
  return put(offset, field);
}

PcboardSys& PcboardSys::resize(std::size_t size) {
  bytes_.resize(size, ' ');
  return *this;
}

}  // namespace qpool::test
