// The scoring of a period and the files it writes: TOP_PICK.FIL (the best pickers of every period)
// and WIN.FIL (the results of every period).
#include "disk/files.hpp"
#include "disk/text_file.hpp"
#include "disk/whole_file.hpp"
#include "pool/pool_detail.hpp"
#include "pool/pool_io.hpp"
#include "text/decimal.hpp"

namespace qpool {

namespace {

constexpr unsigned kLastNumber = 65534;

// The marks of `pick_line` equal to the result at the same place; a U matches nothing.
int count_correct(std::string_view pick_line, std::string_view result_line) {
  const std::size_t minus = pick_line.find('-');
  if (minus == std::string_view::npos) return 0;
  int correct = 0;
  for (std::size_t i = minus + 1; i < pick_line.size() && pick_line[i] != '\n'; ++i) {
    if (i < result_line.size() && pick_line[i] == result_line[i] && pick_line[i] != 'U') ++correct;
  }
  return correct;
}

// The period's line of an opened player file, after its name line.
std::optional<std::string> period_line(disk::TextFile& file, int period) {
  while (auto line = pool_io::read_whole_line(file)) {
    if (pool_io::is_blank_line(*line)) break;
    if (is_line_of_period(*line, period)) return line;
  }
  return std::nullopt;
}

// Calls `score(number, name, pick_line)` for the player file `number` when it holds a line for
// the current period; false when there is no such file.
template <typename Score>
bool visit_player(Session& s, pool_io::PlayerFiles& files, unsigned number, FileError code,
                  Score&& score) {
  auto opened = files.open(number);
  if (opened.found == pool_io::PlayerFiles::Found::MISSING) return false;
  if (!opened.file) detail::file_error(s, code);
  const std::string name = pool_io::read_whole_line(*opened.file).value_or("");
  if (auto line = period_line(*opened.file, s.config.current_period)) score(number, name, *line);
  return true;
}

// Every player in the order of the file numbers, up to the first number without a file.
template <typename Score>
void scan_players(Session& s, FileError code, Score&& score) {
  pool_io::PlayerFiles files(s.dir);
  for (unsigned n = 0; n <= kLastNumber && visit_player(s, files, n, code, score); ++n) {
  }
}

void remember_picker(BestPickers& best, unsigned number, int correct, int before) {
  if (correct <= 0 || correct < before) return;
  if (correct > before) {
    best.numbers.clear();
    best.complete = true;
  }
  if (best.numbers.size() == BestPickers::kMost) best.complete = false;
  if (best.complete) best.numbers.push_back(static_cast<std::uint16_t>(number));
}

// The record scan: only the players the scoring scan found at the best count, when it could
// remember them all (nothing changed the files between, as the update holds the lock).
template <typename Score>
void scan_best_players(Session& s, Score&& score) {
  const BestPickers& best = s.best_pickers;
  if (!best.complete || best.period != s.config.current_period || best.best != s.best_correct) {
    scan_players(s, FileError::BUILD_STRING, score);
    return;
  }
  pool_io::PlayerFiles files(s.dir);
  for (std::uint16_t n : best.numbers) {
    if (!visit_player(s, files, n, FileError::BUILD_STRING, score))
      detail::file_error(s, FileError::BUILD_STRING);
  }
}

// Rewrites `target` without the lines `drop` picks, when it holds any.
bool drop_lines(const std::filesystem::path& target, bool (*drop)(std::string_view, int),
                int period) {
  if (!disk::find_any_case(target.parent_path(), target.filename().string())) return true;
  auto lines = detail::read_all_lines(target);
  if (!lines) return false;
  const auto kept = std::erase_if(*lines, [&](const std::string& l) { return drop(l, period); });
  if (kept == 0) return true;
  return disk::replace_file(target, disk::to_dos_text(detail::join_lines(*lines))) ==
         disk::Replaced::OK;
}

bool is_record_of_period(std::string_view line, int period) {
  const auto record = parse_top_pick_record(line);
  return record && text::leading_decimal(record->period) == period;
}

bool is_result_of_period(std::string_view line, int period) {
  return is_line_of_period(line, period);
}

// An update of this period that failed part way (or an earlier one the sysop is redoing) left
// records and perhaps a result line; they go, so that the files end as one update leaves them.
void forget_earlier_update(Session& s) {
  const int period = s.config.current_period;
  if (!drop_lines(pool_io::pool_path(s.dir, "top_pick.fil"), is_record_of_period, period)) {
    detail::file_error(s, FileError::SAVE_BEST);
  }
  if (!drop_lines(pool_io::pool_path(s.dir, "win.fil"), is_result_of_period, period)) {
    detail::file_error(s, FileError::SAVE_WINDATA);
  }
}

}  // namespace

void GET_WIN(Session& s) {
  end_if_call_ended(s.door);
  const auto path = disk::find_any_case(s.dir, "win.fil");
  std::optional<disk::TextFile> file;
  if (path) file = disk::TextFile::open(*path);
  if (!file) detail::file_error(s, FileError::GET_WIN);
  s.result_line.clear();
  while (auto line = pool_io::read_whole_line(*file)) {
    if (pool_io::is_blank_line(*line)) break;
    if (is_line_of_period(*line, s.config.current_period)) {
      s.result_line = std::move(*line);
      break;
    }
  }
}

void SCORE_PLAYER(Session& s, std::string_view pick_line) {
  s.correct = static_cast<std::int16_t>(s.correct + count_correct(pick_line, s.result_line));
  if (s.correct > s.best_correct) s.best_correct = s.correct;
}

void BEST_SCORE(Session& s) {
  detail::end_if_call_ended(s);
  lock_pool(s, FileError::SAVE_BEST);  // held to the end of the update: SAVE_CONFIG lets it go
  s.best_correct = 0;
  s.best_pickers = BestPickers{{}, true, s.config.current_period, 0};
  scan_players(s, FileError::BEST_SCORE,
               [&](unsigned n, const std::string&, std::string_view pick_line) {
                 const int before = s.best_correct;
                 s.correct = 0;
                 SCORE_PLAYER(s, pick_line);
                 remember_picker(s.best_pickers, n, s.correct, before);
               });
  s.best_pickers.best = s.best_correct;
  BUILD_STRING(s);
}

void BUILD_STRING(Session& s) {
  detail::end_if_call_ended(s);
  lock_pool(s, FileError::SAVE_BEST);
  // The records' descriptor lives only in this scan, however it ends: a replaced TOP_PICK.FIL
  // must never be appended to through the old file's descriptor.
  s.top_pick_out.close();
  const struct CloseRecords {
    disk::AppendFile& file;
    ~CloseRecords() { file.close(); }
  } close_records{s.top_pick_out};
  forget_earlier_update(s);
  if (s.best_correct > 0) {
    scan_best_players(s, [&](unsigned, const std::string& name, std::string_view pick_line) {
      s.correct = static_cast<std::int16_t>(count_correct(pick_line, s.result_line));
      if (s.correct != s.best_correct) return;
      FORMAT_TOP_PICK(s, pool_io::without_line_end(name));
      SAVE_BEST(s);
      // After the first record the file ends with a line end: the others go through one
      // descriptor, a write each, and its close flushes the first one too, which is not on disk
      // before.
      if (!s.top_pick_out.is_open() &&
          !s.top_pick_out.open(pool_io::pool_path(s.dir, "top_pick.fil"))) {
        detail::file_error(s, FileError::SAVE_BEST);
      }
    });
    // The records are on disk only when the flush and the close say so.
    if (!s.top_pick_out.close()) detail::file_error(s, FileError::SAVE_BEST);
  }
  s.best_pickers.complete = false;  // the files may change once the lock is let go
  SAVE_WINDATA(s);
}

void FORMAT_TOP_PICK(Session& s, std::string_view name) {
  s.top_pick_record = std::string(name) + "," + std::to_string(s.config.current_period) + "," +
                      std::to_string(s.correct) + "," +
                      std::to_string(pick_percentage(s.correct, s.schedule.game_count)) + "\n";
}

void SAVE_BEST(Session& s) {
  detail::end_if_call_ended(s);
  const bool appended = s.top_pick_out.is_open()
                            ? s.top_pick_out.append(disk::to_dos_text(s.top_pick_record))
                            : detail::append_visible_line(pool_io::pool_path(s.dir, "top_pick.fil"),
                                                          s.top_pick_record, false, false);
  if (!appended) detail::file_error(s, FileError::SAVE_BEST);
  s.top_pick_record.clear();
}

void SAVE_WINDATA(Session& s) {
  detail::end_if_call_ended(s);
  if (!detail::append_visible_line(pool_io::pool_path(s.dir, "win.fil"), s.result_line, true)) {
    detail::file_error(s, FileError::SAVE_WINDATA);
  }
}

}  // namespace qpool
