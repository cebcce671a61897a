#pragma once
// Keys typed on a sysop's console that wait for room in the BIOS buffer, and the Ctrl-Breaks typed
// among them. Every console backend keeps its keys here until the machine's step pumps them.
#include <cstdint>
#include <deque>

#include "pc/keyboard.hpp"

namespace qpool::pc {

class KeyQueue {
 public:
  // A key as its BIOS value (scan code * 256 + ASCII).
  void push(std::uint16_t key) { keys_.push_back(key); }
  void push_break() { ++breaks_; }
  bool empty() const { return keys_.empty(); }

  // Moves keys into the BIOS buffer, in the order typed, while it has room.
  void pump(Keyboard& keyboard) {
    while (!keys_.empty() && keyboard.has_room()) {
      keyboard.push(keys_.front());
      keys_.pop_front();
    }
  }

  // True once for each Ctrl-Break typed.
  bool take_break() {
    if (breaks_ == 0) return false;
    --breaks_;
    return true;
  }

 private:
  std::deque<std::uint16_t> keys_;
  int breaks_ = 0;
};

}  // namespace qpool::pc
