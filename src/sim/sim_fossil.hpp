#pragma once
// A FOSSIL driver for the simulated machine: the caller's line of the tests. What the door sends
// is kept in `sent`; what the caller types is queued with `type`; the carrier can be dropped.
// It answers the FOSSIL calls the door makes on interrupt 14h for its one port.
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "pc/pc.hpp"

namespace qpool::sim {

class SimFossil {
 public:
  // Installs the driver on the machine's vector 14h, chaining to what was there for other ports.
  explicit SimFossil(pc::Pc& pc, std::uint16_t port = 0);

  void type(std::string_view bytes) {
    received_.insert(received_.end(), bytes.begin(), bytes.end());
  }
  void set_carrier(bool on) { carrier_ = on; }
  // Answers only the initialise request 0400h, as older drivers do.
  void answer_only_0400(bool only) { only_0400_ = only; }

  std::string sent;                 // every byte the door transmitted, in order
  std::string take_sent();          // `sent` since the last take
  int init_requests = 0;            // initialise calls seen (1Ch and 04h)
  std::uint16_t released_with = 0;  // the AX of the release call, 0 while not released
  bool dtr = false;

 private:
  void service(pc::Regs& regs);

  pc::Pc& pc_;
  std::uint16_t port_;
  pc::Handler previous_;
  std::deque<char> received_;
  bool carrier_ = true;
  bool only_0400_ = false;
  std::size_t taken_ = 0;
};

}  // namespace qpool::sim
