#include "pool/pool_detail.hpp"

#include "disk/read_file.hpp"
#include "disk/whole_file.hpp"
#include "pool/pool_io.hpp"

namespace qpool {

void lock_pool(Session& s) { s.lock.acquire(s.dir); }
void unlock_pool(Session& s) { s.lock.release(); }

namespace detail {

void end_if_call_ended(Session& s) {
  if (!s.door.call_ended()) return;
  unlock_pool(s);
  end_program(1);
}

void file_error(Session& s, FileError code) {
  unlock_pool(s);
  REPORT_FILE_ERROR(s.door, code, s.dir);
}

std::string join_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    text += lines[i];
    if (i + 1 < lines.size() && (lines[i].empty() || lines[i].back() != '\n')) text += '\n';
  }
  return text;
}

std::optional<std::vector<std::string>> read_all_lines(const std::filesystem::path& path) {
  auto file = disk::TextFile::open(path);
  if (!file) return std::nullopt;
  std::vector<std::string> lines;
  while (auto line = pool_io::read_whole_line(*file)) lines.push_back(std::move(*line));
  return lines;
}

namespace {

bool has_blank_line(std::string_view raw) {
  return raw.starts_with("\n") || raw.starts_with("\r\n") ||
         raw.find("\n\n") != std::string_view::npos || raw.find("\n\r\n") != std::string_view::npos;
}

// The file's lines with `line` put in just before the first blank line (or at the end).
bool insert_line(const std::filesystem::path& target, const std::filesystem::path& temp,
                 const std::string& line, bool stop_at_blank) {
  auto lines = read_all_lines(target);
  if (!lines) return false;
  auto at = lines->begin();
  while (at != lines->end() && !(stop_at_blank && pool_io::is_blank_line(*at))) ++at;
  lines->insert(at, line);
  return disk::replace_file(target, temp, disk::to_dos_text(join_lines(*lines))) ==
         disk::Replaced::OK;
}

}  // namespace

bool takes_line_at_end(std::string_view bytes, bool stop_at_blank) {
  if (!bytes.empty() && bytes.back() != '\n') return false;
  return !stop_at_blank || (bytes.find('\x1a') == std::string_view::npos && !has_blank_line(bytes));
}

bool append_visible_line(const std::filesystem::path& target, const std::filesystem::path& temp,
                         std::string line, bool stop_at_blank, bool sync) {
  if (line.empty() || line.back() != '\n') line += '\n';
  if (stop_at_blank) {
    std::error_code ec;
    const auto bytes = disk::read_bytes(target);
    if (!bytes && std::filesystem::exists(target, ec)) return false;
    if (bytes && !takes_line_at_end(*bytes, stop_at_blank)) {
      return insert_line(target, temp, line, stop_at_blank);
    }
  }
  // A file that ends with a line end takes the line at its end without being read whole.
  switch (disk::append_after_line_end(target, disk::to_dos_text(line), sync)) {
    case disk::Appended::OK:
      return true;
    case disk::Appended::FAILED:
      return false;
    case disk::Appended::NEEDS_REWRITE:
      break;
  }
  return insert_line(target, temp, line, stop_at_blank);
}

}  // namespace detail
}  // namespace qpool
