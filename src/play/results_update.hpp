#pragma once
// The results update: the pool's designated updater enters the result of every game of the period
// awaiting results and confirms; the door then scores the period, records it and opens the next.
#include "play/make_selections.hpp"
#include "pool/session.hpp"

namespace qpool {

// Ends the run: through SAVE_CONFIG once a period is stored, or the farewell screen on Q.
[[noreturn]] void UPDATE_RESULTS(Session& s);

void UPDATE_HEADING(Session& s);
EntryNext RESULT_KEYS(Session& s);
EntryNext STORE_RESULT(Session& s);
EntryNext CONFIRM_RESULTS(Session& s);

}  // namespace qpool
