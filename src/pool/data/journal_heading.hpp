#pragma once
// The head of a results update's journal (qpool.jnl): its heading line, then "PERIOD n", the
// period the update scores. The door reads the whole journal to take an unfinished update back;
// the sysop's tools need only the period, to tell an update that did not finish (its period is
// the one POOL.CFG still holds) from one killed after it opened the next.
#include <optional>
#include <string_view>

namespace qpool {

inline constexpr std::string_view kJournalFileName = "qpool.jnl";
inline constexpr std::string_view kJournalHeading = "QPOOL UPDATE JOURNAL";

// The period of the journal whose text is `text`; nothing when its first two lines are not the
// heading and "PERIOD n".
std::optional<int> journal_period(std::string_view text);

}  // namespace qpool
