#pragma once
// The telnet side of a line that is the caller's own telnet connection, kept by libtelnet. The
// door offers to echo, to suppress go-ahead and to send and take binary; it refuses every other
// option the peer asks for or offers. Output has every 0FFh doubled; input has negotiation and
// subnegotiation taken out and 0FFh 0FFh made one 0FFh, and Enter, which a client sends as CR NUL
// or CR LF, reaches the door as one CR.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

struct telnet_t;
union telnet_event_t;

namespace qpool::host {

class TelnetSession {
 public:
  // The longest subnegotiation the peer can make the door hold: libtelnet's largest buffer,
  // where a real one (a window size, a terminal type, a few variables) takes a few dozen bytes.
  // One that runs on past it is given up there and what follows is read as the caller's input
  // again, so a peer that never ends one costs this much memory and cannot silence the call.
  static constexpr std::size_t kSubnegotiationLimit = 16 * 1024;

  TelnetSession();  // throws std::runtime_error when libtelnet cannot set up
  ~TelnetSession();
  TelnetSession(const TelnetSession&) = delete;
  TelnetSession& operator=(const TelnetSession&) = delete;

  // Appends the door's opening offer to `line`.
  void offer(std::vector<std::uint8_t>& line);
  // Appends `data` to `line` with each 0FFh doubled.
  void send(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& line);
  // Appends what the peer typed to `data` and the door's answers to its requests to `line`.
  void receive(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& data,
               std::vector<std::uint8_t>& line);

 private:
  static void on_event(telnet_t* telnet, telnet_event_t* event, void* session);
  void take_data(const char* bytes, std::size_t size);

  telnet_t* telnet_;
  std::vector<std::uint8_t>* data_ = nullptr;  // where input goes during `receive`
  std::vector<std::uint8_t>* line_ = nullptr;  // where bytes for the peer go
  bool after_cr_ = false;                      // the last byte taken was a CR
  bool peer_compressing_ = false;
};

}  // namespace qpool::host
