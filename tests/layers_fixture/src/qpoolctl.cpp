// qpoolctl's main runs the tools: allowed.
#include "tools/check.hpp"
