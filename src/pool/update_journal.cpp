#include "pool/update_journal.hpp"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "disk/file_end.hpp"
#include "disk/files.hpp"
#include "disk/read_file.hpp"
#include "disk/whole_file.hpp"
#include "pool/data/journal_heading.hpp"
#include "pool/data/pool_io.hpp"
#include "pool/data/top_pick_list.hpp"
#include "pool/data/win_file.hpp"
#include "pool/pool_detail.hpp"
#include "text/decimal.hpp"

namespace qpool {

namespace {

using File = UpdateJournal::File;

constexpr std::string_view kJournal = kJournalFileName;
constexpr std::string_view kTopPick = kTopPickFileName;
constexpr std::string_view kWin = kWinFileName;

constexpr std::string_view word_of(File::Was was) {
  switch (was) {
    case File::Was::ABSENT:
      return "ABSENT";
    case File::Was::LENGTH:
      return "LENGTH";
    case File::Was::BYTES:
      return "BYTES";
  }
  return "";
}

// Reads the journal's text from its start, a line or a run of bytes at a time.
class Reader {
 public:
  explicit Reader(std::string_view text) : rest_(text) {}
  bool done() const { return rest_.empty(); }
  std::optional<std::string_view> line() {
    const std::size_t end = rest_.find('\n');
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view line = rest_.substr(0, end);
    rest_.remove_prefix(end + 1);
    return line;
  }
  std::optional<std::string_view> bytes(std::uint64_t count) {
    if (count >= rest_.size() || rest_[count] != '\n') return std::nullopt;
    const std::string_view bytes = rest_.substr(0, count);
    rest_.remove_prefix(count + 1);
    return bytes;
  }

 private:
  std::string_view rest_;
};

// The number standing alone in `text`.
template <typename Number>
std::optional<Number> number_of(std::string_view text) {
  Number n{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (error != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return n;
}

// One file's line ("name WORD" or "name WORD n") and, for BYTES, the bytes after it.
std::optional<File> parse_file(std::string_view line, Reader& reader) {
  const std::size_t blank = line.find(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  File file;
  file.name = line.substr(0, blank);
  if (file.name != kTopPick && file.name != kWin) return std::nullopt;
  const std::string_view rest = line.substr(blank + 1);
  if (rest == word_of(File::Was::ABSENT)) return file;
  const std::size_t second = rest.find(' ');
  if (second == std::string_view::npos) return std::nullopt;
  const std::string_view word = rest.substr(0, second);
  const auto count = number_of<std::uint64_t>(rest.substr(second + 1));
  if (!count) return std::nullopt;
  if (word == word_of(File::Was::LENGTH)) {
    file.was = File::Was::LENGTH;
    file.length = *count;
    return file;
  }
  const auto bytes = word == word_of(File::Was::BYTES) ? reader.bytes(*count) : std::nullopt;
  if (!bytes) return std::nullopt;
  file.was = File::Was::BYTES;
  file.bytes = std::string(*bytes);
  return file;
}

FileError code_of(std::string_view name) {
  return name == kTopPick ? FileError::SAVE_BEST : FileError::SAVE_WINDATA;
}

// The journal is the door's own file, written as "qpool.jnl"; a copy of the folder that changed
// the case of names gives it in capitals. Those two are looked at, not the whole folder: a listing
// of a pool of many players costs more than the scoring of a period.
constexpr std::string_view kJournalInCapitals = "QPOOL.JNL";

std::optional<std::filesystem::path> find_journal(const Session& s) {
  for (const std::string_view name : {kJournal, kJournalInCapitals}) {
    const auto path = s.dir / std::string(name);
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return path;
  }
  return std::nullopt;
}

std::filesystem::path journal_path(const Session& s) {
  return find_journal(s).value_or(s.dir / std::string(kJournal));
}

// The journal on disk; nothing when there is none or it is not a journal. One that is there but
// cannot be read ends the update as the file error of its first write (the records, or the
// result line alone): taken for none, the unfinished update's lines would stay and be written
// again after them, and the new journal would forget them.
std::optional<UpdateJournal> read_journal(Session& s) {
  const auto path = find_journal(s);
  if (!path) return std::nullopt;
  const auto text = disk::read_bytes(*path);
  if (!text) {
    detail::file_error(s, s.best_correct > 0 ? FileError::SAVE_BEST : FileError::SAVE_WINDATA);
  }
  return parse_journal(*text);
}

// The lines of `bytes` (each without its line end), or nothing when the last has no line end.
std::optional<std::vector<std::string_view>> whole_lines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view line = bytes.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    bytes.remove_prefix(end + 1);
  }
  return lines;
}

// True when what `file` would take away is what an update of `period` adds: whole lines, all
// records of that period in TOP_PICK.FIL, at most one result line of it in WIN.FIL. A journal
// that does not fit the files (edited by hand, or left from something else) is not followed. A
// file that is there but cannot be read is the file error of its write: taken for a missing one,
// the journal would not be followed and the unfinished update's lines would stay.
bool takes_back_only_an_update(Session& s, const File& file, int period) {
  if (file.was == File::Was::BYTES) return true;  // put back whole, as it was before the update
  const auto path = pool_io::pool_path(s.dir, file.name);
  const auto now = disk::read_bytes(path);
  std::error_code ec;
  if (!now && std::filesystem::exists(std::filesystem::symlink_status(path, ec))) {
    detail::file_error(s, code_of(file.name));
  }
  if (!now) return file.was == File::Was::ABSENT;  // nothing there to take away
  const std::size_t from = file.was == File::Was::LENGTH ? file.length : 0;
  if (from > now->size()) return true;  // already shorter: nothing is cut
  if (from > 0 && (*now)[from - 1] != '\n') return false;
  const auto added = whole_lines(std::string_view(*now).substr(from));
  if (!added) return false;
  if (file.name == kWin) {
    return added->size() <= 1 && (added->empty() || is_line_of_period(added->front(), period));
  }
  for (std::string_view line : *added) {
    const auto record = parse_top_pick_record(line);
    if (!record || text::leading_decimal(record->period) != period) return false;
  }
  return true;
}

bool put_back(const Session& s, const File& file) {
  const auto path = pool_io::pool_path(s.dir, file.name);
  switch (file.was) {
    case File::Was::ABSENT:
      return disk::remove_file(path);
    case File::Was::LENGTH:
      return disk::cut_back(path, file.length);
    case File::Was::BYTES:
      return disk::replace_file(path, file.bytes) == disk::Replaced::OK;
  }
  return false;
}

// How the file `name` stands before the update: a line appended to it goes at its end (its
// length is kept), or the update rewrites it (its bytes are kept). A file that cannot be read is
// the file error of its write.
File file_before(Session& s, std::string_view name, bool stop_at_blank) {
  File file;
  file.name = name;
  const auto path = pool_io::pool_path(s.dir, name);
  const disk::FileEnd end = disk::file_end(path);
  if (end.found == disk::FileEnd::Found::MISSING) return file;
  if (end.found == disk::FileEnd::Found::UNREADABLE) detail::file_error(s, code_of(name));
  if (!stop_at_blank && end.at_line_start()) {
    file.was = File::Was::LENGTH;
    file.length = end.length;
    return file;
  }
  auto bytes = disk::read_bytes(path);
  if (!bytes) detail::file_error(s, code_of(name));
  if (detail::takes_line_at_end(*bytes, stop_at_blank)) {
    file.was = File::Was::LENGTH;
    file.length = bytes->size();
  } else {
    file.was = File::Was::BYTES;
    file.bytes = std::move(*bytes);
  }
  return file;
}

std::string file_line(const File& file) {
  std::string line = file.name + " " + std::string(word_of(file.was));
  if (file.was == File::Was::LENGTH) line += " " + std::to_string(file.length);
  if (file.was == File::Was::BYTES)
    line += " " + std::to_string(file.bytes.size()) + "\n" + file.bytes;
  return line + "\n";
}

}  // namespace

std::string journal_text(const UpdateJournal& journal) {
  std::string text =
      std::string(kJournalHeading) + "\nPERIOD " + std::to_string(journal.period) + "\n";
  for (const File& file : journal.files) text += file_line(file);
  return text;
}

std::optional<UpdateJournal> parse_journal(std::string_view text) {
  const std::optional<int> period = journal_period(text);
  if (!period) return std::nullopt;
  Reader reader(text);
  reader.line();  // the heading and the period, read already
  reader.line();
  UpdateJournal journal{*period, {}};
  while (!reader.done()) {
    const auto line = reader.line();
    auto file = line ? parse_file(*line, reader) : std::nullopt;
    if (!file) return std::nullopt;
    journal.files.push_back(std::move(*file));
  }
  return journal;
}

namespace detail {

void roll_back_unfinished_update(Session& s) {
  const auto journal = read_journal(s);
  if (!journal || journal->period != s.config.current_period) return;
  for (const File& file : journal->files) {
    if (!takes_back_only_an_update(s, file, journal->period)) {
      std::fprintf(stderr,
                   "qpool: %s does not fit %s as an update of period %d leaves it; not followed\n",
                   std::string(kJournal).c_str(), file.name.c_str(), journal->period);
      return;
    }
  }
  for (const File& file : journal->files) {
    if (!put_back(s, file)) file_error(s, code_of(file.name));
  }
}

void start_update_journal(Session& s, bool with_records) {
  UpdateJournal journal{s.config.current_period, {}};
  if (with_records) journal.files.push_back(file_before(s, kTopPick, false));
  journal.files.push_back(file_before(s, kWin, true));
  if (disk::replace_file(journal_path(s), journal_text(journal)) != disk::Replaced::OK) {
    file_error(s, with_records ? FileError::SAVE_BEST : FileError::SAVE_WINDATA);
  }
}

void end_update_journal(Session& s) {
  // A journal left by a failed removal names a period POOL.CFG no longer holds: it is ignored.
  disk::remove_file(journal_path(s));
}

}  // namespace detail
}  // namespace qpool
