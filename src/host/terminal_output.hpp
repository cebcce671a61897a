#pragma once
// The bytes for the sysop's terminal, held in memory and sent without ever blocking the door: as
// much as the terminal takes now, the rest when the host's wait finds room for it. A terminal that
// falls behind (nobody reads it, a stalled session) leaves the rest held here, none dropped, so
// the renderer's idea of what the terminal shows stays true; the event loop's output watch says
// when it can take more, so nothing spins while it is stuck.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "host/host_clock.hpp"

namespace qpool::host {

class TerminalOutput {
 public:
  // `on_ready` runs from the clock's wait once the terminal has taken every byte it was behind
  // with, or has hung up (gone()).
  TerminalOutput(HostClock& clock, int tty_fd, std::function<void()> on_ready);
  ~TerminalOutput();
  TerminalOutput(const TerminalOutput&) = delete;
  TerminalOutput& operator=(const TerminalOutput&) = delete;

  // Sends what the terminal takes now of the bytes held.
  void send() { write_held(); }
  // Sends `bytes` after those held.
  void send(std::string_view bytes);

  // True while bytes wait for the terminal.
  bool behind() const { return sent_ < held_.size(); }
  std::size_t held() const { return held_.size() - sent_; }
  // True when part of a batch has gone and the rest waits: the terminal may be in the middle of
  // a control sequence.
  bool cut() const { return sent_ > 0 && behind(); }
  // True once a write has failed for good: the terminal has hung up, and nothing is sent again.
  bool gone() const { return gone_; }

  // Sends until the terminal has taken every byte held, sleeping in poll() until it can take
  // more, but not past `deadline_ms` of the clock. True when nothing is left.
  bool finish_by(std::uint64_t deadline_ms);
  // Forgets the bytes the terminal did not take; a control sequence cut short is ended (CAN), so
  // the terminal reads what comes next as it is meant.
  void drop();
  // For a program the terminal is lent to, which expects writes that wait; false gives the door's
  // non-blocking writes back.
  void set_blocking(bool blocking);

 private:
  void write_held();
  void watch();
  void on_writable();

  HostClock& clock_;
  int fd_;
  std::function<void()> on_ready_;
  std::string held_;
  std::size_t sent_ = 0;
  bool gone_ = false;
};

}  // namespace qpool::host
