#include "host/telnet_session.hpp"

#include <cstddef>  // libtelnet.h uses size_t without including its header

#include <libtelnet.h>

#include <stdexcept>

namespace qpool::host {

namespace {

// What the door does on its side (`us`) and lets the peer do on its side (`him`); libtelnet
// refuses everything not listed. The door echoes the caller's keys itself, so the peer must not.
constexpr telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};

void append(std::vector<std::uint8_t>* to, const char* bytes, std::size_t size) {
  if (to == nullptr) return;
  const auto* first = reinterpret_cast<const std::uint8_t*>(bytes);
  to->insert(to->end(), first, first + size);
}

}  // namespace

TelnetSession::TelnetSession() : telnet_(telnet_init(kOptions, &on_event, 0, this)) {
  if (telnet_ == nullptr) throw std::runtime_error("the telnet session could not be set up");
}

TelnetSession::~TelnetSession() { telnet_free(telnet_); }

void TelnetSession::offer(std::vector<std::uint8_t>& line) {
  line_ = &line;
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_ECHO);
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_BINARY);
  telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_BINARY);
  line_ = nullptr;
}

void TelnetSession::send(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& line) {
  line_ = &line;
  telnet_send(telnet_, reinterpret_cast<const char*>(data.data()), data.size());
  line_ = nullptr;
}

void TelnetSession::receive(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& data,
                            std::vector<std::uint8_t>& line) {
  data_ = &data;
  line_ = &line;
  telnet_recv(telnet_, reinterpret_cast<const char*>(bytes.data()), bytes.size());
  data_ = nullptr;
  line_ = nullptr;
}

// Commands (interrupt, are-you-there, go-ahead...), subnegotiations and libtelnet's warnings
// about a peer's faults are let go: the call goes on with what the caller types.
void TelnetSession::on_event(telnet_t*, telnet_event_t* event, void* session) {
  auto& self = *static_cast<TelnetSession*>(session);
  switch (event->type) {
    case TELNET_EV_SEND:
      // While the peer's bytes are compressed, libtelnet still answers the negotiations it
      // inflates out of them: a few bytes could make the door send kilobytes, so none go.
      if (self.data_ != nullptr && self.peer_compressing_) break;
      append(self.line_, event->data.buffer, event->data.size);
      break;
    case TELNET_EV_DATA:
      self.take_data(event->data.buffer, event->data.size);
      break;
    case TELNET_EV_COMPRESS:
      // Compression is the server's to start on its own output; libtelnet would still inflate
      // the peer's bytes after such a marker, and a few kilobytes can inflate to megabytes.
      // What a peer sends compressed, and the answers to it, are dropped until its stream ends or
      // fails.
      self.peer_compressing_ = event->compress.state != 0;
      break;
    default:
      break;
  }
}

void TelnetSession::take_data(const char* bytes, std::size_t size) {
  if (data_ == nullptr || peer_compressing_) return;
  for (std::size_t i = 0; i < size; ++i) {
    const auto byte = static_cast<std::uint8_t>(bytes[i]);
    const bool enter_tail = after_cr_ && (byte == 0x00 || byte == '\n');
    after_cr_ = byte == '\r';
    if (!enter_tail) data_->push_back(byte);
  }
}

}  // namespace qpool::host
