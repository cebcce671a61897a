#pragma once
// TOP_PICK.FIL as the two listings read it: one line is one record, however long (past 255
// characters the rest of a line is dropped), and lines that are not records are passed over.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "disk/text_file.hpp"
#include "pool/data/read_result.hpp"
#include "pool/data/records.hpp"

namespace qpool {

inline constexpr std::string_view kTopPickFileName = "top_pick.fil";

// Where a listing's records end.
enum class TopPickEnd {
  BLANK_LINE,  // at a line that begins with its line end (the top-picks listing)
  FILE_END,    // at the end of the file; a blank line is passed over (the pickmasters)
};

class TopPickList {
 public:
  // TOP_PICK.FIL of the pool's folder, its name in any case.
  static ReadResult<TopPickList> open(const std::filesystem::path& dir, TopPickEnd end);

  // The next record; nothing at the end of the records.
  std::optional<TopPickRecord> next();
  // The next line of the listing without its line end, record or not; nothing at the end.
  std::optional<std::string> next_line();
  // The number (from 1) of the line read last.
  std::size_t line_number() const { return line_number_; }
  const std::filesystem::path& path() const { return path_; }

 private:
  TopPickList(std::filesystem::path path, disk::TextFile file, TopPickEnd end)
      : path_(std::move(path)), file_(std::move(file)), end_(end) {}

  std::filesystem::path path_;
  disk::TextFile file_;
  TopPickEnd end_;
  bool ended_ = false;
  std::size_t line_number_ = 0;
};

// True when the pool's folder holds a TOP_PICK.FIL, its name in any case.
bool has_top_pick_list(const std::filesystem::path& dir);

}  // namespace qpool
