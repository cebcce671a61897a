#pragma once
// WIN.FIL: the result line of every scored period, one appended by each results update, in
// period order. Its readers stop at a blank line.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pool/data/read_result.hpp"

namespace qpool {

inline constexpr std::string_view kWinFileName = "win.fil";

struct WinFile {
  std::filesystem::path path;      // as found on disk
  std::vector<std::string> lines;  // every line of the file, with its LF when it had one

  // The index of the line that ends the result lines (a blank line), or the number of lines.
  std::size_t results_end() const;
  // The index of the line whose results the review shows for `period`: the last line of that
  // period, so that a folder that kept an earlier season's lines shows this season's results
  // (within a season the update journal leaves one line a period). Nothing when the file holds
  // none.
  std::optional<std::size_t> result_line_of(int period) const;
};

// WIN.FIL of the pool's folder, its name in any case.
ReadResult<WinFile> read_win_file(const std::filesystem::path& dir);

}  // namespace qpool
