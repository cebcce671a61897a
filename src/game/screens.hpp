#pragma once
// The timed screens that open a call: the title (the BBS's name and "p r e s e n t s") and the
// version screen (the pool's banner, a picture of its sport and the version line).
#include "pool/session.hpp"

namespace qpool {

// Held 5 seconds; keys typed meanwhile stay queued.
void SHOW_TITLE(Session& s);
// Held 8 seconds.
void SHOW_VERSION(Session& s);
// The picture of the pool's sport: F football, B baseball, H basketball, any other letter the
// generic POOL DOOR box.
void SPORT_ART(Session& s, char sport_letter);

}  // namespace qpool
