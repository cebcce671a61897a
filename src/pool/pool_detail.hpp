#pragma once
// What the pool's readers and writers share among themselves.
#include <string>
#include <string_view>
#include <vector>

#include "pool/data/read_result.hpp"
#include "pool/file_error.hpp"
#include "pool/pool_files.hpp"
#include "pool/program_end.hpp"

namespace qpool::detail {

// The ending rule, letting the pool's lock go first.
void end_if_call_ended(Session& s);
// REPORT_FILE_ERROR, with the lock let go before its pause.
[[noreturn]] void file_error(Session& s, FileError code);
// What a reader read, or the run ended as file error `code`.
template <typename T>
T read_or_file_error(Session& s, ReadResult<T> read, FileError code) {
  if (!read) file_error(s, code);
  return std::move(*read);
}

// A line for the caller on the prompt row, or on a line of its own for a caller without ANSI;
// "" clears the row.
void show_on_prompt_row(door::Door& door, std::string_view text);

// Lines joined into a file's text; every line but the last gets a line end if it has none, so
// that no two lines ever run together.
std::string join_lines(const std::vector<std::string>& lines);

// Appends one line to a text file where its readers will see it: after the last line, or, when
// the file ends without a line end, holds an end-of-text byte or (with `stop_at_blank`) a blank
// line that ends the list, by rewriting the file whole with the line put in before the blank.
// False when it cannot be written, and for a symbolic link at `target`.
bool append_visible_line(const std::filesystem::path& target, std::string line, bool stop_at_blank,
                         bool sync = true);
// True when append_visible_line puts a line at the end of a file of `bytes` without rewriting it:
// the file ends with a line end and, with `stop_at_blank`, holds no end-of-text byte and no blank
// line.
bool takes_line_at_end(std::string_view bytes, bool stop_at_blank);

}  // namespace qpool::detail
