#pragma once
// The wires behind the machine's serial lines, under the names the program knows them by: a UART
// by its base address, a FOSSIL driver's line by its port. A line the registry has no wire for is
// taken to have a modem and never to hang up, as a PC's serial port would.
#include <cstdint>
#include <map>
#include <utility>

#include "pc/wire.hpp"

namespace qpool::pc {

class LineRegistry {
 public:
  enum class Kind : std::uint8_t { kUart, kFossil };

  // The wire must live until it is taken away again; a null wire takes the line away.
  void connect(Kind kind, std::uint16_t number, Wire* wire);
  bool modem_on(Kind kind, std::uint16_t number) const;
  // True once the line's far end is known to be gone for good (see Wire::hung_up).
  bool hung_up(Kind kind, std::uint16_t number) const;
  bool any_hung_up() const;
  // Each wire passes on the output it holds back to send in blocks.
  void flush_when_idle();

 private:
  std::map<std::pair<Kind, std::uint16_t>, Wire*> lines_;
};

}  // namespace qpool::pc
