/*
 * Opens the session's top pick list, returning nothing for a missing file and ending the run on
 * other read errors.
 */
#include "pool/top_pick_file.hpp"

namespace qpool {

std::optional<TopPickRecords> TopPickRecords::open(Session& s, FileError code, TopPickEnd end) {
  ReadResult<TopPickList> list = TopPickList::open(s.dir, end);
  if (!list) {
    if (list.error().kind == ReadError::Kind::MISSING) return std::nullopt;
    REPORT_FILE_ERROR(s.door, code, s.dir);
  }
  // Only an opened list gets here.
  return TopPickRecords(std::move(*list));
}

bool has_top_pick_file(const Session& s) { return has_top_pick_list(s.dir); }

}  // namespace qpool
