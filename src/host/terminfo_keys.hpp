#pragma once
// The key strings a terminal sends, as its terminfo entry describes them (in keypad transmit
// mode), by the BIOS key each stands for: the function keys F1-F12, the cursor and editing keys,
// Shift-Tab and the keypad's Enter.
#include <vector>

#include "host/key_decoder.hpp"

namespace qpool::host {

// The terminal ncurses drives now (after newterm/set_term or setupterm).
std::vector<KeyDecoder::KeyString> terminfo_key_strings();

// The terminal type `term_type` from the terminfo database, leaving the terminal ncurses drives
// as it was; empty when the database has no such type.
std::vector<KeyDecoder::KeyString> terminfo_key_strings(const char* term_type);

}  // namespace qpool::host
