#pragma once
// The FOSSIL driver of the simulated machine: the shipped driver on a scripted line, the caller's
// line of the tests. What the door sends is kept in `sent`; what the caller types is queued with
// `type`; the carrier can be dropped. The driver's initialise and release requests are counted
// on their way to it.
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/fossil_driver.hpp"
#include "pc/pc.hpp"
#include "sim/sim_line.hpp"

namespace qpool::sim {

class SimFossil {
 public:
  // Installs the driver for `port` on the machine's vector 14h, chaining other ports to what was
  // there before.
  explicit SimFossil(pc::Pc& pc, std::uint16_t port = 0);
  ~SimFossil();
  SimFossil(const SimFossil&) = delete;
  SimFossil& operator=(const SimFossil&) = delete;

  void type(std::string_view bytes) { line.type(bytes); }
  void set_carrier(bool on) { line.set_carrier(on); }
  // Answers only the initialise request 0400h, as older drivers do.
  void answer_only_0400(bool only) { driver_.settings().answers_1c00 = !only; }
  std::string take_sent() { return line.take_sent(); }

  SimLine line;
  std::string& sent = line.sent;    // every byte the door transmitted, in order
  bool& dtr = line.dtr;             // DTR as the driver last set it
  int init_requests = 0;            // initialise calls seen (1Ch and 04h)
  std::uint16_t released_with = 0;  // the AX of the release call, 0 while not released

 private:
  void count(const pc::Regs& regs);

  pc::Pc& pc_;
  std::uint16_t port_;
  pc::FossilDriver driver_;
  pc::Handler driver_vector_;
};

}  // namespace qpool::sim
