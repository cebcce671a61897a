#pragma once
// The PC model knows nothing of the door kit.
#include "door/io/comm.hpp"
#include "text/cp437.hpp"
