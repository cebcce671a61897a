#pragma once
// Text files as a DOS program reads them: CR LF becomes one line end (LF) in memory, a lone CR
// stays a character, 1Ah ends the text; a line is read the way fgets reads it into a buffer, at
// most `max` characters with the line end, the rest of a longer line coming as the next line.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qpool::disk {

class TextFile {
 public:
  // Opens for reading; nothing when the file cannot be opened.
  static std::optional<TextFile> open(const std::filesystem::path& path);

  // The next line, at most `max` characters including its LF; nothing at the end of the text.
  std::optional<std::string> read_line(std::size_t max);

 private:
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  explicit TextFile(std::FILE* file) : file_(file) {}
  int next_byte();

  std::unique_ptr<std::FILE, Closer> file_;
  bool ended_ = false;
  int pending_ = EOF;  // a byte read ahead after a CR
};

// The bytes of a text written in DOS text mode: every LF goes to disk as CR LF.
std::string to_dos_text(std::string_view text);

}  // namespace qpool::disk
