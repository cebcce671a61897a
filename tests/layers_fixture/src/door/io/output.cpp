// The door kit on the PC model: allowed. On the Linux host: not.
#include "host/terminal.hpp"
#include "pc/video.hpp"
#include "text/cp437.hpp"
