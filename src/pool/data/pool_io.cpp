#include "pool/data/pool_io.hpp"

#include <fcntl.h>

#include <algorithm>
#include <system_error>

#include "disk/files.hpp"
#include "text/letter_case.hpp"

namespace qpool::pool_io {

namespace {

bool ends_with_any_case(std::string_view name, std::string_view suffix) {
  return name.size() >= suffix.size() &&
         text::equal_without_case(name.substr(name.size() - suffix.size()), suffix);
}

// Names ending in ".usr" in any case.
bool is_player_file_name(std::string_view name) { return ends_with_any_case(name, ".usr"); }

// The number a name of digits and `suffix` stands for; nothing for any other name.
std::optional<std::uint64_t> number_of_name(std::string_view name, std::string_view suffix) {
  if (!ends_with_any_case(name, suffix) || name.size() == suffix.size()) return std::nullopt;
  std::uint64_t number = 0;
  for (char c : name.substr(0, name.size() - suffix.size())) {
    if (c < '0' || c > '9') return std::nullopt;
    number = std::min<std::uint64_t>(number * 10 + static_cast<unsigned>(c - '0'), UINT32_MAX);
  }
  return number;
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

std::optional<std::vector<std::string>> read_all_lines(const fs::path& path) {
  auto file = disk::TextFile::open(path);
  if (!file) return std::nullopt;
  std::vector<std::string> lines;
  while (auto line = read_whole_line(*file)) lines.push_back(std::move(*line));
  return lines;
}

ReadResult<FileLines> read_pool_file(const fs::path& dir, std::string_view name) {
  const auto path = disk::find_any_case(dir, name);
  if (!path) return file_not_read(dir / std::string(name), false);
  auto lines = read_all_lines(*path);
  if (!lines) return file_not_read(*path, true);
  return FileLines{*path, std::move(*lines)};
}

std::vector<NumberedFile> numbered_files(const fs::path& dir, std::string_view suffix) {
  std::vector<NumberedFile> files;
  std::error_code ec;
  for (fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const auto number = number_of_name(name, suffix);
    if (!number) continue;
    const std::string stem = name.substr(0, name.size() - suffix.size());
    files.push_back({name, *number, stem == std::to_string(*number)});
  }
  std::sort(files.begin(), files.end(), [](const NumberedFile& a, const NumberedFile& b) {
    if (a.number != b.number) return a.number < b.number;
    if (a.door_spelling != b.door_spelling) return a.door_spelling;
    return a.name < b.name;
  });
  return files;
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
  if (!indexed_) {
    // The digits have no case, so the name has only seven other spellings: they are looked for
    // before the directory is listed. In a pool of the door's own files the one miss of a scan is
    // the number past the last player, and a listing of thousands of names costs more than the
    // rest of the scan's look-ups together. Once one is found the pool spells its files its own
    // way, and one listing serves the rest of the scan.
    if (!has_other_spelling(name)) return std::nullopt;
    build_index();
  }
  const auto it = index_.find(name);
  if (it == index_.end()) return std::nullopt;
  return dir_ / it->second;
}

bool PlayerFiles::has_other_spelling(const std::string& name) const {
  constexpr std::size_t kSuffixLetters = 3;  // "usr" after the dot
  const std::size_t first = name.size() - kSuffixLetters;
  // Each bit of `lower` keeps one letter of the suffix in lower case; all three is the door's own
  // spelling, looked for already.
  for (unsigned lower = 0; lower < (1u << kSuffixLetters) - 1; ++lower) {
    std::string spelling = name;
    for (std::size_t k = 0; k < kSuffixLetters; ++k) {
      if ((lower & (1u << (kSuffixLetters - 1 - k))) == 0) {
        spelling[first + k] = text::upper_cased(spelling[first + k]);
      }
    }
    std::error_code ec;
    if (fs::exists(fs::symlink_status(dir_ / spelling, ec))) return true;
  }
  return false;
}

PlayerFiles::PlayerFiles(fs::path dir) : dir_(std::move(dir)), opened_dir_(dir_) {}

PlayerFiles::Opened PlayerFiles::open(unsigned number) {
  std::string name = player_file_name(number);
  if (auto file = opened_dir_.read_lines(name)) return {Found::OPEN, std::move(file), name};
  const auto path = find(number);
  if (!path) return {};
  name = path->filename().string();
  if (auto file = disk::TextFile::open(*path)) return {Found::OPEN, std::move(file), name};
  return {Found::UNREADABLE, std::nullopt, name};
}

PlayerFiles::Found PlayerFiles::read(unsigned number, std::string& bytes) {
  const std::string name = player_file_name(number);
  if (opened_dir_.read_into(name, bytes) == disk::Read::OK) return Found::OPEN;
  const auto path = find(number);
  if (!path) return Found::MISSING;
  if (disk::read_pool_file_into(AT_FDCWD, path->c_str(), bytes) == disk::Read::OK) {
    return Found::OPEN;
  }
  return Found::UNREADABLE;
}

}  // namespace qpool::pool_io
