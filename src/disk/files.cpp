/*
 * Finds files whose names may differ in letter case from those asked for. resolve_any_case tries
 * the path as written, then walks it part by part, each match from find_any_case becoming the
 * directory searched next.
 */
#include "disk/files.hpp"

#include <string>
#include <system_error>

#include "text/letter_case.hpp"

namespace qpool::disk {

namespace fs = std::filesystem;

std::optional<fs::path> find_any_case(const fs::path& dir, std::string_view name) {
  std::error_code ec;
  const std::string wanted(name);
  const fs::path exact = dir / wanted;
  // symlink_status does not follow links, so a link whose target is gone still counts as found.
  if (fs::exists(fs::symlink_status(exact, ec))) return exact;
  std::optional<fs::path> found;
  for (fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string candidate = it->path().filename().string();
    // Directory order is not fixed, so the smallest name wins: asked for POOL.CFG, with Pool.cfg
    // and pool.cfg present, it gives Pool.cfg.
    if (text::equal_without_case(candidate, wanted) &&
        (!found || candidate < found->filename().string())) {
      found = dir / candidate;
    }
  }
  return found;
}

std::optional<fs::path> resolve_any_case(const fs::path& path) {
  std::error_code ec;
  if (fs::exists(fs::symlink_status(path, ec))) return path;
  fs::path resolved = path.has_root_directory() ? path.root_path() : fs::path();
  for (const fs::path& part : path.relative_path()) {
    if (part == "." || part == "..") {
      resolved /= part;
      continue;
    }
    const auto next = find_any_case(resolved, part.string());
    if (!next) return std::nullopt;
    resolved = *next;
  }
  return resolved;
}

}  // namespace qpool::disk
