// A screen reads files through the pool, never through the disk.
#include <string>

#include "disk/text_file.hpp"
#include "door/call/door.hpp"
#include "pool/pool_files.hpp"
