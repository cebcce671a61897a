#include "text/dos_lines.hpp"

#include <algorithm>

#include "text/until_nul.hpp"

namespace qpool::text {

namespace {

constexpr char kEndOfText = 0x1A;

// Where the lines of `text` end under `rules`.
std::size_t text_end(std::string_view text, const LineRules& rules) {
  std::size_t end = text.size();
  if (rules.drop_final_cr && end > 0 && text[end - 1] == '\r') --end;
  return end;
}

// How far a line is looked at for its line end: a carried line needs no more than its width and a
// CR LF, so that a long line is not scanned again for every piece of it.
std::size_t search_end(std::size_t at, std::size_t end, const LineRules& rules) {
  if (rules.long_line != LongLine::CARRY) return end;
  return std::min(end, at + rules.width + 2);
}

}  // namespace

std::string_view dos_text(std::string_view bytes) {
  return bytes.substr(0, bytes.find(kEndOfText));
}

std::optional<Line> next_line(std::string_view text, std::size_t& at, const LineRules& rules) {
  const std::size_t end = text_end(text, rules);
  if (at >= end) return std::nullopt;
  const std::size_t looked = search_end(at, end, rules);
  const std::size_t lf = text.substr(0, looked).find('\n', at);
  Line line;
  line.ended = lf != std::string_view::npos;
  std::size_t stop = line.ended ? lf : looked;
  std::size_t next = line.ended ? lf + 1 : looked;
  if (line.ended && stop > at && text[stop - 1] == '\r') --stop;  // CR LF is one line end
  line.text = text.substr(at, stop - at);
  if (rules.long_line != LongLine::WHOLE && line.text.size() > rules.width) {
    line.text = line.text.substr(0, rules.width);
    if (rules.long_line == LongLine::CARRY) {
      line.ended = false;
      next = at + rules.width;
    }
  }
  if (rules.nul_ends_line) line.text = until_nul(line.text);
  at = next;
  return line;
}

}  // namespace qpool::text
