#pragma once
// File names as a DOS program meets them on a case-sensitive file system: the door and the BBS
// spell names in any case (POOL.CFG, pool.cfg, C:\BBS\DOOR.SYS upper-cased); a name is found
// whatever its case, the exact spelling first.
#include <filesystem>
#include <optional>
#include <string_view>

namespace qpool::disk {

// The entry of `dir` whose name equals `name` without regard to case (the exact one first).
std::optional<std::filesystem::path> find_any_case(const std::filesystem::path& dir,
                                                   std::string_view name);

// The existing path whose components equal those of `path` without regard to case.
std::optional<std::filesystem::path> resolve_any_case(const std::filesystem::path& path);

}  // namespace qpool::disk
