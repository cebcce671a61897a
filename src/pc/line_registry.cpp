/*
 * Maps a kind and number to a wire it does not own, for queries and flushing.
 */
#include "pc/line_registry.hpp"

#include <algorithm>

namespace qpool::pc {

void LineRegistry::connect(Kind kind, std::uint16_t number, Wire* wire) {
  // Null is never stored, so the lookups below dereference a found wire unchecked.
  if (wire) {
    lines_[{kind, number}] = wire;
  } else {
    // Erasing a name that was never connected does nothing.
    lines_.erase({kind, number});
  }
}

bool LineRegistry::modem_on(Kind kind, std::uint16_t number) const {
  const auto it = lines_.find({kind, number});
  return it == lines_.end() || it->second->has_modem();
}

bool LineRegistry::hung_up(Kind kind, std::uint16_t number) const {
  const auto it = lines_.find({kind, number});
  return it != lines_.end() && it->second->hung_up();
}

bool LineRegistry::any_hung_up() const {
  // False when no line is connected.
  return std::any_of(lines_.begin(), lines_.end(),
                     [](const auto& line) { return line.second->hung_up(); });
}

void LineRegistry::flush_when_idle() {
  for (const auto& [name, wire] : lines_) wire->flush_when_idle();
}

}  // namespace qpool::pc
