#pragma once
// The results update: the pool's designated updater enters the result of every game of the period
// awaiting results and confirms; the door then scores the period, records it and opens the next.
#include "play/entry_screen.hpp"
#include "pool/session.hpp"

namespace qpool {

// Ends the run: through SAVE_CONFIG once a period is stored, or the farewell screen on Q.
[[noreturn]] void UPDATE_RESULTS(Session& s);

EntryNext RESULT_KEYS(Session& s);
EntryNext CONFIRM_RESULTS(Session& s);

}  // namespace qpool
