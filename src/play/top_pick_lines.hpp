#pragma once
// TOP_PICK.FIL as the two listings read it: one line is one record, however long, and a field is
// shown in its column width, padded with blanks; nothing a listing sends runs past column 79.
#include <optional>
#include <string>
#include <string_view>

#include "disk/text_file.hpp"

namespace qpool {

class TopPickLines {
 public:
  // `blank_ends`: a line that begins with its line end ends the records (the top-picks listing);
  // otherwise such a line is read like any other and the file is read to its end.
  TopPickLines(disk::TextFile file, bool blank_ends)
      : file_(std::move(file)), blank_ends_(blank_ends) {}

  // The next line without its line end; nothing at the end of the records. Past 255 characters
  // the rest of a line is dropped.
  std::optional<std::string> next();

 private:
  disk::TextFile file_;
  bool blank_ends_;
  bool ended_ = false;
};

// `text` followed by blanks up to `width`; a text that already fills its width gets none. A control
// byte in a field (a stray CR or ESC of a hand edit) is shown as a blank, so that no record moves
// the caller's cursor or changes the colours.
std::string padded(std::string_view text, std::size_t width);
// `lead` blanks, then the fields of a listing row, the first cut short when the row would be wider
// than `limit` characters.
std::string fitted_row(std::size_t lead, std::string_view first, std::string_view rest,
                       std::size_t limit);

}  // namespace qpool
