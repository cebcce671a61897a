#pragma once
// A folder the rules do not name.
