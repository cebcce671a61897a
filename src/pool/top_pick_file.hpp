#pragma once
// TOP_PICK.FIL as the two listings read it: one line is one record, however long (past 255
// characters the rest of a line is dropped), and lines that are not records are passed over.
#include <optional>
#include <string>

#include "disk/text_file.hpp"
#include "pool/file_error.hpp"
#include "pool/records.hpp"
#include "pool/session.hpp"

namespace qpool {

// Where a listing's records end.
enum class TopPickEnd {
  BLANK_LINE,  // at a line that begins with its line end (the top-picks listing)
  FILE_END,    // at the end of the file; a blank line is passed over (the pickmasters)
};

class TopPickRecords {
 public:
  // TOP_PICK.FIL of the pool's folder, its name in any case: nothing when there is none. A file
  // found that cannot be opened ends the run as file error `code`.
  static std::optional<TopPickRecords> open(Session& s, FileError code, TopPickEnd end);

  // The next record; nothing at the end of the records.
  std::optional<TopPickRecord> next();

 private:
  TopPickRecords(disk::TextFile file, TopPickEnd end) : file_(std::move(file)), end_(end) {}
  std::optional<std::string> next_line();

  disk::TextFile file_;
  TopPickEnd end_;
  bool ended_ = false;
};

// True when the pool's folder holds a TOP_PICK.FIL, its name in any case.
bool has_top_pick_file(const Session& s);

}  // namespace qpool
