#include "pool/top_pick_file.hpp"

#include "disk/files.hpp"
#include "pool/pool_files.hpp"

namespace qpool {

namespace {
// A record is read as its line's first 255 characters; the rest of a longer line is passed over.
constexpr text::LineRules kRecordLine{.long_line = text::LongLine::CUT, .width = 255};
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

// The next line without its line end.
std::optional<std::string> TopPickRecords::next_line() {
  if (ended_) return std::nullopt;
  std::optional<std::string> line = file_.read_line(kRecordLine);
  if (!line || (end_ == TopPickEnd::BLANK_LINE && *line == "\n")) {
    ended_ = true;
    return std::nullopt;
  }
  if (!line->empty() && line->back() == '\n') line->pop_back();
  return line;
}

bool has_top_pick_file(const Session& s) {
  return disk::find_any_case(s.dir, "top_pick.fil").has_value();
}

}  // namespace qpool
