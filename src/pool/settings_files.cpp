#include "pool/settings_files.hpp"

#include <filesystem>
#include <system_error>

#include "disk/files.hpp"
#include "disk/text_file.hpp"
#include "pool/file_error.hpp"

namespace qpool {

namespace {

// A settings line is read as its first 80 characters; the rest of a longer line is passed over.
constexpr text::LineRules kSettingsLine{.long_line = text::LongLine::CUT, .width = 80};
// The drop file's path is read whole, whatever its length: Linux BBSes keep their drop files in
// deep per-node folders.
constexpr text::LineRules kPathLine{};
constexpr std::size_t kPathLineIndex = 1;

// A file found but not readable as text (a directory under that name, say) gives nothing.
std::optional<disk::TextFile> open_text(const std::filesystem::path& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return std::nullopt;
  return disk::TextFile::open(path);
}

// Line `i` is read by `rules_of(i)`.
template <typename RulesOf>
std::optional<std::vector<std::string>> read_first_lines(
    Session& s, const std::optional<std::filesystem::path>& found, std::size_t count,
    FileError code, RulesOf&& rules_of) {
  if (!found) return std::nullopt;
  std::optional<disk::TextFile> file = open_text(*found);
  if (!file) REPORT_FILE_ERROR(s.door, code, s.dir);
  std::vector<std::string> lines(count);
  for (std::size_t i = 0; i < count; ++i) lines[i] = file->read_line(rules_of(i)).value_or("");
  return lines;
}

}  // namespace

std::optional<std::vector<std::string>> read_game_cfg_lines(Session& s, std::size_t count) {
  return read_first_lines(
      s, disk::find_any_case(s.dir, "game.cfg"), count, FileError::READ_GAME_CFG,
      [](std::size_t i) { return i == kPathLineIndex ? kPathLine : kSettingsLine; });
}

std::optional<std::vector<std::string>> read_door_sys_lines(Session& s, std::string_view path,
                                                            std::size_t count) {
  const std::filesystem::path given(path);
  const std::filesystem::path location = given.is_absolute() ? given : s.dir / given;
  return read_first_lines(s, disk::resolve_any_case(location), count, FileError::READ_DOOR_SYS,
                          [](std::size_t) { return kSettingsLine; });
}

}  // namespace qpool
