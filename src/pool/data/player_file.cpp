/*
 * Gives a player file's lines on demand. Lookups of the name, a period's pick or the whole file
 * all go through one method that reads forward and keeps what it has read. Two loaders open the
 * file, by number or by name, and report a failure as missing or unreadable.
 */
#include "pool/data/player_file.hpp"

#include "disk/files.hpp"

namespace qpool {

const std::string* PlayerFile::line(std::size_t i) {
  while (lines_.size() <= i && !at_end_) {
    if (auto next = pool_io::read_whole_line(file_)) {
      lines_.push_back(std::move(*next));
    } else {
      at_end_ = true;
    }
  }
  return i < lines_.size() ? &lines_[i] : nullptr;
}

const std::string& PlayerFile::name_line() {
  static const std::string kNoName;
  const std::string* name = line(0);
  return name != nullptr ? *name : kNoName;
}

const std::string* PlayerFile::pick_line(int period) {
  const auto at = find_line_of_period([this](std::size_t i) { return line(i); }, 1, period);
  return at ? &lines_[*at] : nullptr;
}

// Asking for index lines_.size() reads exactly one more line or sets at_end_, so the loop ends.
const std::vector<std::string>& PlayerFile::lines() {
  while (!at_end_) line(lines_.size());
  return lines_;
}

ReadResult<PlayerFile> read_player_file(pool_io::PlayerFiles& files, unsigned number) {
  auto opened = files.open(number);
  switch (opened.found) {
    case pool_io::PlayerFiles::Found::MISSING:
      // opened.name is empty for MISSING, so the name is built from the number.
      return file_not_read(pool_io::player_file_name(number), false);
    case pool_io::PlayerFiles::Found::UNREADABLE:
      return file_not_read(files.dir() / opened.name, true);
    case pool_io::PlayerFiles::Found::OPEN:
      break;
  }
  return PlayerFile(std::move(opened.name), std::move(*opened.file));
}

ReadResult<PlayerFile> read_player_file(const std::filesystem::path& dir, std::string_view name) {
  const auto path = disk::find_any_case(dir, name);
  if (!path) return file_not_read(dir / std::string(name), false);
  auto file = disk::TextFile::open(*path);
  if (!file) return file_not_read(*path, true);
  return PlayerFile(path->filename().string(), std::move(*file));
}

}  // namespace qpool
