#include "pool/pool_io.hpp"

#include <system_error>

#include "disk/files.hpp"
#include "text/letter_case.hpp"

namespace qpool::pool_io {

namespace {

// Names ending in ".usr" in any case.
bool is_player_file_name(std::string_view name) {
  return name.size() >= 4 && text::equal_without_case(name.substr(name.size() - 4), ".usr");
}

}  // namespace

fs::path pool_path(const fs::path& dir, std::string_view name) {
  if (auto found = disk::find_any_case(dir, name)) return *found;
  return dir / std::string(name);
}

std::string_view without_line_end(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  return line;
}

std::string player_file_name(unsigned number) { return std::to_string(number) + ".usr"; }

void PlayerFiles::build_index() {
  indexed_ = true;
  std::error_code ec;
  for (fs::directory_iterator it(dir_.empty() ? fs::path(".") : dir_, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!is_player_file_name(name)) continue;
    // Lower-case names are found by their exact spelling; only the others need the index, which
    // so stays empty in a pool of the door's own files, however many players it has.
    const std::string key = text::lower_cased(name);
    if (key == name) continue;
    auto [slot, inserted] = index_.try_emplace(key, name);
    // The same rule as every other lookup: of several spellings the smallest name wins.
    if (!inserted && name < slot->second) slot->second = name;
  }
}

std::optional<fs::path> PlayerFiles::find(unsigned number) {
  const std::string name = player_file_name(number);
  std::error_code ec;
  // Any entry of the exact name counts, a dangling link too: it is not looked for in other cases.
  if (fs::exists(fs::symlink_status(dir_ / name, ec))) return dir_ / name;
  if (!indexed_) build_index();
  const auto it = index_.find(name);
  if (it == index_.end()) return std::nullopt;
  return dir_ / it->second;
}

PlayerFiles::PlayerFiles(fs::path dir) : dir_(std::move(dir)), opened_dir_(dir_) {}

PlayerFiles::Opened PlayerFiles::open(unsigned number) {
  if (auto file = opened_dir_.read_lines(player_file_name(number))) {
    return {Found::OPEN, std::move(file)};
  }
  const auto path = find(number);
  if (!path) return {};
  if (auto file = disk::TextFile::open(*path)) return {Found::OPEN, std::move(file)};
  return {Found::UNREADABLE, std::nullopt};
}

}  // namespace qpool::pool_io
