#include "sim_door.hpp"
