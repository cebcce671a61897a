#pragma once
// A BBS's side of a telnet caller in the tests: a thread that speaks telnet with the caller's
// client on one socket and passes the bare bytes on to the door's socket, both ways, as Synchronet
// and ENiGMA do for a door they hand a socket. When either side closes, it closes the other.
#include <atomic>
#include <thread>

#include "host/caller_stream.hpp"

namespace qpool::test {

class TelnetRelay {
 public:
  // Takes both sockets and closes them when done.
  TelnetRelay(int client, int door);
  ~TelnetRelay();
  TelnetRelay(const TelnetRelay&) = delete;
  TelnetRelay& operator=(const TelnetRelay&) = delete;

 private:
  void run();

  int client_;
  int door_;
  host::CallerStream stream_{{.telnet = true, .utf8 = false, .home_after_clear = false}};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// A listener on 127.0.0.1 at a port of the kernel's choice, or -1.
int listen_on_loopback(int& port);
// Both ends of a TCP connection on 127.0.0.1: `near` for the test, `far` for the door.
bool loopback_pair(int& near, int& far);

}  // namespace qpool::test
