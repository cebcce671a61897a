#include "pool/top_pick_file.hpp"

#include "disk/files.hpp"
#include "pool/pool_files.hpp"

namespace qpool {

namespace {
constexpr std::size_t kPieceMax = 128;
constexpr std::size_t kLineKept = 255;
}  // namespace

std::optional<TopPickRecords> TopPickRecords::open(Session& s, FileError code, TopPickEnd end) {
  const auto path = disk::find_any_case(s.dir, "top_pick.fil");
  if (!path) return std::nullopt;
  std::optional<disk::TextFile> file = disk::TextFile::open(*path);
  if (!file) REPORT_FILE_ERROR(s.door, code, s.dir);
  return TopPickRecords(std::move(*file), end);
}

std::optional<TopPickRecord> TopPickRecords::next() {
  while (std::optional<std::string> line = next_line()) {
    if (std::optional<TopPickRecord> record = parse_top_pick_record(*line)) return record;
  }
  return std::nullopt;
}

// The next line without its line end, read in pieces as a DOS program's buffer takes them.
std::optional<std::string> TopPickRecords::next_line() {
  if (ended_) return std::nullopt;
  std::string line;
  for (;;) {
    std::optional<std::string> piece = file_.read_line(kPieceMax);
    if (!piece) break;
    const bool complete = !piece->empty() && piece->back() == '\n';
    if (complete) piece->pop_back();
    if (line.size() < kLineKept) line += piece->substr(0, kLineKept - line.size());
    if (complete) {
      if (line.empty() && end_ == TopPickEnd::BLANK_LINE) break;
      return line;
    }
  }
  ended_ = true;
  if (line.empty()) return std::nullopt;
  return line;  // the last line, without a line end
}

bool has_top_pick_file(const Session& s) {
  return disk::find_any_case(s.dir, "top_pick.fil").has_value();
}

}  // namespace qpool
