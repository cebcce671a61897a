/*
 * Turns a text file into records one at a time and lays their fields out for a listing. next()
 * joins pieces until a line end comes, so a long line stays one record; padded and fitted_row
 * shape what is then shown.
 */
#include "play/top_pick_lines.hpp"

namespace qpool {

namespace {
constexpr std::size_t kPieceMax = 128;
constexpr std::size_t kLineKept = 255;
}  // namespace

std::optional<std::string> TopPickLines::next() {
  if (ended_) return std::nullopt;
  std::string line;
  for (;;) {
    std::optional<std::string> piece = file_.read_line(kPieceMax);
    if (!piece) break;
    const bool complete = !piece->empty() && piece->back() == '\n';
    if (complete) piece->pop_back();
    // Pieces past 255 characters are still read but not kept; otherwise the tail would come back
    // as the next record.
    if (line.size() < kLineKept) line += piece->substr(0, kLineKept - line.size());
    if (complete) {
      if (line.empty() && blank_ends_) break;
      return line;
    }
  }
  ended_ = true;
  if (line.empty()) return std::nullopt;
  return line;  // the last line, without a line end
}

std::string padded(std::string_view text, std::size_t width) {
  std::string out(text);
  for (char& c : out) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = ' ';
  }
  if (out.size() < width) out.append(width - out.size(), ' ');
  return out;
}

std::string fitted_row(std::size_t lead, std::string_view first, std::string_view rest,
                       std::size_t limit) {
  std::string row(lead, ' ');
  // Compared before subtracting, as an unsigned difference would wrap: limit 78, lead 8 and a rest
  // of 40 leave 30 for the first field.
  const std::size_t room = limit > lead + rest.size() ? limit - lead - rest.size() : 0;
  row += first.substr(0, room);
  row += rest;
  if (row.size() > limit) row.resize(limit);
  return row;
}

}  // namespace qpool
