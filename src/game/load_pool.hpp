#pragma once
// The pool load of the start-up: POOL.CFG, then the caller's player file.
#include "pool/session.hpp"

namespace qpool {

// While the pool awaits results, its designated updater sees the version screen and goes straight
// to the results update, which ends the run; the player file is then never looked up.
void LOAD_POOL(Session& s);

}  // namespace qpool
