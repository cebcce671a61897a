#pragma once
// The journal of a results update (QPOOL.JNL in the pool's folder): how TOP_PICK.FIL and WIN.FIL
// stood before the update's first write, so that an update that did not finish (killed, or ended
// on a file error before POOL.CFG was saved) is taken back exactly, and nothing else is: the
// records and result lines of earlier seasons stay, whatever their period.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pool/session.hpp"

namespace qpool {

struct UpdateJournal {
  // One file the update writes, as it was before.
  struct File {
    enum class Was { ABSENT, LENGTH, BYTES };
    std::string name;  // the door's spelling: top_pick.fil or win.fil
    Was was = Was::ABSENT;
    std::uint64_t length = 0;  // LENGTH: only appends follow, so cutting back undoes them
    std::string bytes;         // BYTES: the whole file, which the update rewrites

    bool operator==(const File&) const = default;
  };
  int period = 0;
  std::vector<File> files;

  bool operator==(const UpdateJournal&) const = default;
};

// The journal's text: a heading, the period, then a line per file (`name ABSENT`, `name LENGTH
// n`, or `name BYTES n` followed by the n bytes and a line end).
std::string journal_text(const UpdateJournal& journal);
// Nothing for a text that is not a journal, or names a file other than the update's two.
std::optional<UpdateJournal> parse_journal(std::string_view text);

namespace detail {

// Puts TOP_PICK.FIL and WIN.FIL back as the journal of an unfinished update of the current period
// says they were. A journal of another period belongs to an update the sysop has moved past: the
// files stay as they are and the next journal replaces it. A file that cannot be put back is the
// file error of its write (SAVE_BEST, SAVE_WINDATA).
void roll_back_unfinished_update(Session& s);
// Writes the journal of this update before its first write: WIN.FIL, and TOP_PICK.FIL when the
// update gives records. When it cannot, the file error of the write that was next: SAVE_BEST
// (records) or SAVE_WINDATA (only a result line).
void start_update_journal(Session& s, bool with_records);
// The update is done: POOL.CFG holds the next period.
void end_update_journal(Session& s);

}  // namespace detail
}  // namespace qpool
