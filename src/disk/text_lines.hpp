#pragma once
// A small text file read in one go, its lines given out whole by the rules of TextFile (CR LF is
// one line end, a lone CR stays, 1Ah ends the text). Scans of thousands of small files read them
// this way: one open, one read, one close each.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qpool::disk {

class TextLines {
 public:
  static std::optional<TextLines> open(const std::filesystem::path& path);
  // `name` in the directory open on `dir_fd` (see Directory).
  static std::optional<TextLines> open_at(int dir_fd, const char* name);
  static TextLines decode(std::string_view bytes);
  // The next line whole, whatever its length, with its LF; nothing at the end of the text.
  std::optional<std::string> read_line();

 private:
  std::string text_;
  std::size_t at_ = 0;
};

}  // namespace qpool::disk
