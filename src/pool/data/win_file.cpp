/*
 * Loads the results file whole, and finds a period's line by walking the lines before the first
 * blank one.
 */
#include "pool/data/win_file.hpp"

#include "pool/data/line_rules.hpp"
#include "pool/data/pool_io.hpp"

namespace qpool {

std::size_t WinFile::results_end() const { return list_end(lines, 0); }

std::optional<std::size_t> WinFile::result_line_of(int period) const {
  std::optional<std::size_t> last;
  const std::size_t end = results_end();
  for (std::size_t i = 0; i < end; ++i) {
    // No early exit, so a later match replaces an earlier one: periods 3, 4, 3 give index 2 for
    // period 3.
    if (is_line_of_period(lines[i], period)) last = i;
  }
  return last;
}

ReadResult<WinFile> read_win_file(const std::filesystem::path& dir) {
  auto read = pool_io::read_pool_file(dir, kWinFileName);
  if (!read) return read.error();
  return WinFile{std::move(read->path), std::move(read->lines)};
}

}  // namespace qpool
