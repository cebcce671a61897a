// The pool's readers need no door: the disk and text, yes; the door kit and the pool's door-bound
// routines, no.
#include "disk/text_file.hpp"
#include "door/call/door.hpp"
#include "pool/data/records.hpp"
#include "pool/session.hpp"
#include "text/decimal.hpp"
