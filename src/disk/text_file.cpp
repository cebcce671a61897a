/*
 * Holds a text in memory and gives out its lines from a position that only read_line moves. The
 * ways of making a TextFile all end in the one constructor, which cuts the text at its DOS end, so
 * no line comes from beyond it. to_dos_text serves the other direction, for writing.
 */
#include "disk/text_file.hpp"

#include <fcntl.h>

#include "disk/read_file.hpp"

namespace qpool::disk {

TextFile::TextFile(std::string bytes, const text::LineRules& rules)
    : text_(std::move(bytes)), rules_(rules) {
  text_.resize(text::dos_text(text_).size());
}

std::optional<TextFile> TextFile::open(const std::filesystem::path& path,
                                       const text::LineRules& rules) {
  return open_at(AT_FDCWD, path.c_str(), rules);
}

std::optional<TextFile> TextFile::open_at(int dir_fd, const char* name,
                                          const text::LineRules& rules) {
  FileBytes file = read_pool_file_at(dir_fd, name);
  if (file.read != Read::OK) return std::nullopt;
  return TextFile(std::move(file.bytes), rules);
}

TextFile TextFile::of_bytes(std::string bytes, const text::LineRules& rules) {
  return TextFile(std::move(bytes), rules);
}

std::optional<std::string> TextFile::read_line(const text::LineRules& rules) {
  const auto line = text::next_line(text_, at_, rules);
  if (!line) return std::nullopt;
  std::string out(line->text);
  if (line->ended) out += '\n';
  return out;
}

std::string to_dos_text(std::string_view text) {
  std::string out;
  // Room for one CR in 16 characters: 1600 bytes reserve 1700, and a text with more line ends just
  // grows.
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    // A CR already there is not looked for: CR LF comes out as CR CR LF.
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace qpool::disk
