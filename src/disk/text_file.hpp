#pragma once
// A text file as the door reads it: read whole when it is opened (see read_file), its lines then
// given out one by one by the rules of its kind (see text::LineRules); by default each line is
// taken whole, whatever its length. A line comes with its LF when it had a line end (CR LF and a
// bare LF alike), as a DOS program's text-mode read gives it.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "text/dos_lines.hpp"

namespace qpool::disk {

class TextFile {
 public:
  // Opens and reads the file; nothing when it cannot be opened or read.
  static std::optional<TextFile> open(const std::filesystem::path& path,
                                      const text::LineRules& rules = {});
  // `name` in the directory open on `dir_fd` (see Directory).
  static std::optional<TextFile> open_at(int dir_fd, const char* name,
                                         const text::LineRules& rules = {});
  // A text already in memory.
  static TextFile of_bytes(std::string bytes, const text::LineRules& rules = {});

  // The next line by the file's rules, or by rules of its own; nothing at the end of the text.
  std::optional<std::string> read_line() { return read_line(rules_); }
  std::optional<std::string> read_line(const text::LineRules& rules);

 private:
  TextFile(std::string bytes, const text::LineRules& rules);

  std::string text_;  // the bytes before the first 1Ah
  std::size_t at_ = 0;
  text::LineRules rules_;
};

// The bytes of a text written in DOS text mode: every LF goes to disk as CR LF.
std::string to_dos_text(std::string_view text);

}  // namespace qpool::disk
