// The sysop's tools read the pool through its door-free readers, never through the door's.
#include "tools/check.hpp"
#include "disk/files.hpp"
#include "pool/data/records.hpp"
#include "pool/pool_files.hpp"
