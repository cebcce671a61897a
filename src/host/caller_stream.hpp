#pragma once
// What stands between the door and the caller's line when the line is more than a plain byte
// pipe: the line's telnet session, a terminal that takes UTF-8 instead of CP437, a terminal that
// leaves the cursor where it was on a clear. One object per call holds the state of each, so a
// sequence cut in two by the line's reads or the door's writes comes out as it would whole.
//
// Out to the line, in this order: ESC[H after each ESC[2J, CP437 as UTF-8, 0FFh doubled.
// In from the line: telnet taken out, then UTF-8 made CP437.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "host/telnet_session.hpp"
#include "text/utf8_to_cp437.hpp"

namespace qpool::host {

struct CallerStreamSettings {
  bool telnet = false;            // the line is the caller's own telnet connection
  bool utf8 = false;              // the caller's terminal speaks UTF-8 (and never homes on a clear)
  bool home_after_clear = false;  // the caller's terminal leaves the cursor where it was on a clear
};

class CallerStream {
 public:
  explicit CallerStream(CallerStreamSettings settings);

  // True when every filter is off: the bytes pass both ways as they are, and a line may leave
  // the stream out altogether.
  bool passes_through() const { return !telnet_ && !utf8_ && !home_; }

  // Appends what the stream sends on its own at the start of a call (the telnet offer) to `line`.
  void start(std::vector<std::uint8_t>& line);
  // Appends the bytes for the line of the door's `door` to `line`.
  void to_line(std::span<const std::uint8_t> door, std::vector<std::uint8_t>& line);
  // Appends the bytes for the door of the line's `bytes` to `door`, and any answer the line's
  // peer must get (telnet negotiation) to `line`.
  void from_line(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& door,
                 std::vector<std::uint8_t>& line);

 private:
  void recode(std::span<const std::uint8_t> door, std::vector<std::uint8_t>& out);

  std::unique_ptr<TelnetSession> telnet_;
  bool utf8_;
  bool home_;
  // Each byte's form on the line: its length, then up to three bytes.
  std::array<std::array<std::uint8_t, 4>, 256> forms_{};
  std::size_t clear_matched_ = 0;  // how much of ESC[2J the last bytes sent were
  text::Utf8ToCp437 decoder_;
  std::vector<std::uint8_t> between_;  // the bytes between two stages, kept for its room
};

}  // namespace qpool::host
