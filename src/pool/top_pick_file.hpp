#pragma once
// TOP_PICK.FIL for the two listings of a call (see TopPickList): a file found that cannot be
// opened ends the run as the listing's file error.
#include <optional>
#include <utility>

#include "pool/data/top_pick_list.hpp"
#include "pool/file_error.hpp"
#include "pool/records.hpp"
#include "pool/session.hpp"

namespace qpool {

class TopPickRecords {
 public:
  // TOP_PICK.FIL of the pool's folder, its name in any case: nothing when there is none. A file
  // found that cannot be opened ends the run as file error `code`.
  static std::optional<TopPickRecords> open(Session& s, FileError code, TopPickEnd end);

  // The next record; nothing at the end of the records.
  std::optional<TopPickRecord> next() { return list_.next(); }

 private:
  explicit TopPickRecords(TopPickList list) : list_(std::move(list)) {}

  TopPickList list_;
};

// True when the pool's folder holds a TOP_PICK.FIL, its name in any case.
bool has_top_pick_file(const Session& s);

}  // namespace qpool
