/*
 * Reads the listing one line at a time: next() draws on next_line() and passes over what
 * parse_top_pick_record rejects, so both move the same file position and line count. Once the end
 * is met, ended_ keeps it met for later calls.
 */
#include "pool/data/top_pick_list.hpp"

#include "disk/files.hpp"
#include "pool/data/line_rules.hpp"

namespace qpool {

namespace {
// A record is read as its line's first 255 characters; the rest of a longer line is passed over.
constexpr text::LineRules kRecordLine{.long_line = text::LongLine::CUT, .width = 255};
}  // namespace

ReadResult<TopPickList> TopPickList::open(const std::filesystem::path& dir, TopPickEnd end) {
  const auto path = disk::find_any_case(dir, kTopPickFileName);
  if (!path) return file_not_read(dir / "TOP_PICK.FIL", false);
  std::optional<disk::TextFile> file = disk::TextFile::open(*path);
  if (!file) return file_not_read(*path, true);
  return TopPickList(*path, std::move(*file), end);
}

std::optional<TopPickRecord> TopPickList::next() {
  while (std::optional<std::string> line = next_line()) {
    if (std::optional<TopPickRecord> record = parse_top_pick_record(*line)) return record;
  }
  return std::nullopt;
}

std::optional<std::string> TopPickList::next_line() {
  if (ended_) return std::nullopt;
  std::optional<std::string> line = file_.read_line(kRecordLine);
  // Tested while the line still has its line end. The blank line that ends a listing is not
  // counted; under FILE_END it is counted and comes back empty, which next() passes over.
  if (!line || (end_ == TopPickEnd::BLANK_LINE && *line == "\n")) {
    ended_ = true;
    return std::nullopt;
  }
  ++line_number_;
  if (!line->empty() && line->back() == '\n') line->pop_back();
  return line;
}

bool has_top_pick_list(const std::filesystem::path& dir) {
  return disk::find_any_case(dir, kTopPickFileName).has_value();
}

}  // namespace qpool
