#pragma once
// The lines of a DOS text file: the one decoder of every kind of text file the door reads, each
// kind giving its own rules. Common to all kinds: CR LF is one line end, and so is a bare LF (as
// files written on Linux have it); a CR not followed by LF is a character of its line; 1Ah ends
// the text; a last line without a line end still counts.
#include <cstddef>
#include <optional>
#include <string_view>

namespace qpool::text {

// What a reader does with a line longer than its width.
enum class LongLine {
  WHOLE,  // the line is taken whole, whatever its length
  CUT,    // its first `width` characters; the rest, up to and with its line end, is passed over
  CARRY,  // its first `width` characters; the rest is the next line, as fgets reads a line
};

struct LineRules {
  LongLine long_line = LongLine::WHOLE;
  std::size_t width = 0;  // characters before the line end, for CUT and CARRY
  // A CR that is the last byte of the text is dropped (drop files), not kept as a character.
  bool drop_final_cr = false;
  // The line is seen up to its first NUL, for texts that end there.
  bool nul_ends_line = false;
};

struct Line {
  std::string_view text;  // without its line end
  bool ended = false;     // a line end closed it (for CUT: closed the whole line)
};

// The text of a file's bytes: everything before the first 1Ah.
std::string_view dos_text(std::string_view bytes);

// The line of `text` (a dos_text) that starts at `at`, by `rules`; `at` moves on to where the
// next line starts. Nothing once the text has no more lines.
std::optional<Line> next_line(std::string_view text, std::size_t& at, const LineRules& rules);

}  // namespace qpool::text
