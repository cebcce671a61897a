// A screen may name the pool's records where they are declared.
#include "pool/data/records.hpp"
