// The game on the host machine: allowed.
#include <cstdio>

#include "game/entry.hpp"
#include "host/host_machine.hpp"
