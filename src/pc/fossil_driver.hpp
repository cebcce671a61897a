#pragma once
// A FOSSIL driver: the serial services of interrupt 14h for one port, over a wire. It answers the
// calls a door makes (initialise and release, transmit, receive, look ahead, status, DTR, drain)
// and chains every other port to what the vector held before. The wire does the buffering: what
// the door transmits goes to it byte by byte and leaves in blocks when the wire passes it on; what
// arrives is taken from it as the door looks for it, so bytes nobody asked for stay on the wire.
// The host puts it on a buffered Linux line, the simulated machine on its scripted line.
#include <array>
#include <cstdint>

#include "pc/pc.hpp"
#include "pc/wire.hpp"

namespace qpool::pc {

class FossilDriver {
 public:
  struct Settings {
    // An older driver knows only the initialise request of function 04h and leaves AX as it was
    // for function 1Ch.
    bool answers_1c00 = true;
    // How long a transmit waits for the wire to take its byte before it reports a timeout (line
    // status bit 7) and returns without having sent it.
    unsigned transmit_patience_ms = 1000;
    // The drain (function 08h, and the release) waits while the wire keeps taking bytes, and gives
    // up once it has taken nothing for this long, or after drain_limit_ms in all.
    unsigned drain_stall_ms = 1000;
    unsigned drain_limit_ms = 10'000;
  };

  // Answers for `port` on `pc`'s vector 14h, in front of what was there. The wire must outlive
  // the driver.
  FossilDriver(Pc& pc, Wire& wire, std::uint16_t port, Settings settings);
  FossilDriver(Pc& pc, Wire& wire, std::uint16_t port) : FossilDriver(pc, wire, port, Settings{}) {}
  ~FossilDriver();
  FossilDriver(const FossilDriver&) = delete;
  FossilDriver& operator=(const FossilDriver&) = delete;

  Wire& wire() { return wire_; }
  Settings& settings() { return settings_; }

 private:
  void service(Regs& regs);
  void initialise(Regs& regs);
  void transmit(Regs& regs);
  bool wait_to_send(std::uint8_t byte);
  void receive(Regs& regs);
  void drain();
  bool take_in();
  std::uint8_t modem_status();
  std::uint8_t line_status() const;

  Pc& pc_;
  Wire& wire_;
  std::uint16_t port_;
  Settings settings_;
  Handler previous_;
  // What the door is about to read: a look ahead needs a byte in hand, and a small block saves a
  // call to the wire for every byte.
  std::array<std::uint8_t, 256> in_{};
  std::size_t in_next_ = 0;
  std::size_t in_end_ = 0;
  std::uint8_t last_modem_status_ = 0;
  std::size_t unsent_when_given_up_ = SIZE_MAX;  // what the last drain left, when it gave up
};

}  // namespace qpool::pc
