#pragma once
// PCBOARD.SYS files as a PCBoard BBS writes them, for the tests: a caller in each of the two
// layouts, that each test changes only where it matters to it.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace qpool::test {

class PcboardSys {
 public:
  // The newer layout (a colon at byte 114), 129 bytes: JOHN SMITH, record 42, on COM2 at 14400
  // with colour, 60 minutes left, node 3, an event at 23:00.
  static PcboardSys newer();
  // The older layout, 128 bytes: JOHN SMITH, record 7, at 2400, 7200 seconds allowed.
  static PcboardSys older();

  // Puts `text` at `offset`, growing the file when it reaches past its end.
  PcboardSys& put(std::size_t offset, std::string_view text);
  PcboardSys& put(std::size_t offset, std::initializer_list<std::uint8_t> bytes);
  // A text field of `width` bytes: `text` and blanks after it.
  PcboardSys& text(std::size_t offset, std::string_view text, std::size_t width);
  PcboardSys& resize(std::size_t size);

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  std::string file() const { return std::string(bytes_.begin(), bytes_.end()); }

 private:
  explicit PcboardSys(std::size_t size) : bytes_(size, ' ') {}
  std::vector<std::uint8_t> bytes_;
};

}  // namespace qpool::test
