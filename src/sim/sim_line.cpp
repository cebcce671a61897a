/*
 * Carries bytes between the door and a scripted caller through memory. send appends to the output
 * kept for the test, receive drains what type queued, and DTR and RTS changes are recorded before
 * on_change hears of them.
 */
#include "sim/sim_line.hpp"

#include <algorithm>

namespace qpool::sim {

std::size_t SimLine::send(std::span<const std::uint8_t> bytes) {
  const std::size_t taken = std::min(bytes.size(), room);
  if (taken == 0) return 0;
  // SIZE_MAX means no limit and is not used up; otherwise a room of 10 less 4 bytes taken leaves
  // 6.
  if (room != SIZE_MAX) room -= taken;
  const std::string piece(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(taken));
  sent += piece;
  if (keep_pieces) pieces.push_back({clock_.now_ms(), piece});
  return taken;
}

std::size_t SimLine::receive(std::span<std::uint8_t> room_for) {
  if (honours_rts && !rts) return 0;
  const std::size_t count = std::min(room_for.size(), incoming_.size());
  std::copy_n(incoming_.begin(), count, room_for.begin());
  incoming_.erase(incoming_.begin(), incoming_.begin() + static_cast<std::ptrdiff_t>(count));
  return count;
}

void SimLine::set_dtr(bool on) {
  dtr = on;
  changes.push_back({"DTR", on});
  if (on_change) on_change(changes.back());
}

void SimLine::set_rts(bool on) {
  rts = on;
  changes.push_back({"RTS", on});
  if (on_change) on_change(changes.back());
}

std::string SimLine::take_sent() {
  // `sent` must not be shortened between takes: substr throws when taken_ lies past its end.
  std::string fresh = sent.substr(taken_);
  taken_ = sent.size();
  return fresh;
}

}  // namespace qpool::sim
