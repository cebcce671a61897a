#pragma once
// The caller's line of the tests as the wire of a UART: what the caller sends is queued with
// `type` and reaches the UART as it takes bytes; what the door transmitted collects in `sent`,
// each piece with the time it left; the modem lines are the test's to set, and the DTR and RTS
// the UART drives are kept with every change.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/clock.hpp"
#include "pc/wire.hpp"

namespace qpool::sim {

class SimLine : public pc::Wire {
 public:
  explicit SimLine(pc::Clock& clock) : clock_(clock) {}

  std::size_t send(std::span<const std::uint8_t> bytes) override;
  std::size_t receive(std::span<std::uint8_t> room) override;
  pc::ModemLines modem_lines() override { return lines; }
  void set_dtr(bool on) override;
  void set_rts(bool on) override;
  bool has_modem() const override { return modem; }
  bool hung_up() const override { return gone; }
  bool hang_up_wakes() const override { return wakes_on_hang_up; }

  // The caller sends `bytes`.
  void type(std::string_view bytes) {
    incoming_.insert(incoming_.end(), bytes.begin(), bytes.end());
  }
  std::size_t waiting() const { return incoming_.size(); }
  // `sent` since the last take.
  std::string take_sent();

  void set_carrier(bool on) { lines.dcd = on; }
  // The far end closes, as a socket or a pty does: the carrier drops, and for good.
  void close() {
    lines.dcd = false;
    gone = true;
  }
  void set_cts(bool on) { lines.cts = on; }

  // A piece of output as the UART handed it over.
  struct Piece {
    std::uint64_t at_ms;
    std::string bytes;
  };
  // A change of DTR or RTS.
  struct Change {
    std::string_view line;  // "DTR" or "RTS"
    bool on;
  };

  pc::ModemLines lines{.cts = true, .dsr = true, .ri = false, .dcd = true};
  bool modem = true;  // a modem stands at the far end
  bool gone = false;  // the far end is known to be gone for good
  bool wakes_on_hang_up = false;
  bool honours_rts = true;      // holds the caller's bytes while RTS is off
  std::size_t room = SIZE_MAX;  // bytes the far end takes before it holds the rest back
  bool keep_pieces = true;      // off for a line that is sent a byte at a time
  bool dtr = false;
  bool rts = false;
  std::string sent;  // every byte the door transmitted, in order
  std::vector<Piece> pieces;
  std::vector<Change> changes;
  std::function<void(const Change&)> on_change;  // told of each change as it happens

 private:
  pc::Clock& clock_;
  std::deque<char> incoming_;
  std::size_t taken_ = 0;
};

}  // namespace qpool::sim
