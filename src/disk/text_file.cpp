#include "disk/text_file.hpp"

namespace qpool::disk {

std::optional<TextFile> TextFile::open(const std::filesystem::path& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  return TextFile(file);
}

int TextFile::next_byte() {
  if (ended_) return EOF;
  int c = pending_ != EOF ? pending_ : std::getc(file_.get());
  pending_ = EOF;
  if (c == '\r') {
    const int after = std::getc(file_.get());
    if (after == '\n') {
      c = '\n';
    } else {
      pending_ = after;
    }
  }
  if (c == 0x1A || c == EOF) {
    ended_ = true;
    return EOF;
  }
  return c;
}

std::optional<std::string> TextFile::read_line(std::size_t max) {
  std::string line;
  while (line.size() < max) {
    const int c = next_byte();
    if (c == EOF) break;
    line += static_cast<char>(c);
    if (c == '\n') break;
  }
  if (line.empty() && max > 0) return std::nullopt;
  return line;
}

std::string to_dos_text(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace qpool::disk
