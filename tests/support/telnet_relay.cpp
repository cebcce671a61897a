/*
 * Carries bytes between a telnet client's socket and a door's socket on a thread of its own, with
 * a CallerStream translating in both directions. The constructor sends the telnet offer before it
 * starts the thread, so the stream is never used from two threads at once. The thread runs until
 * it is told to stop or a read or write fails, then shuts both sockets down; the descriptors are
 * closed only after the join. The loopback helpers make the TCP sockets for such a connection.
 */
#include "support/telnet_relay.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace qpool::test {

namespace {

bool send_all(int fd, const std::vector<std::uint8_t>& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // send() may take only part of the bytes, so the loop goes on from there. MSG_NOSIGNAL makes a
    // vanished peer an error return instead of a SIGPIPE that would end the test program.
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

TelnetRelay::TelnetRelay(int client, int door) : client_(client), door_(door) {
  std::vector<std::uint8_t> offer;
  stream_.start(offer);
  send_all(client_, offer);
  thread_ = std::thread([this] { run(); });
}

TelnetRelay::~TelnetRelay() {
  // The join has to come before the closes, or the thread could poll a descriptor number already
  // given to something else.
  stop_ = true;
  thread_.join();
  ::close(client_);
  ::close(door_);
}

void TelnetRelay::run() {
  std::uint8_t buffer[4096];
  std::vector<std::uint8_t> to_door;
  std::vector<std::uint8_t> to_client;
  while (!stop_) {
    pollfd p[2] = {{client_, POLLIN, 0}, {door_, POLLIN, 0}};
    // The 100 ms limit is what lets an idle thread notice stop_.
    if (::poll(p, 2, 100) <= 0) continue;
    to_door.clear();
    to_client.clear();
    // Any event counts, not just POLLIN: after a hang-up or an error recv() returns 0 or less, and
    // the loop ends.
    if (p[0].revents != 0) {
      const ssize_t n = ::recv(client_, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      stream_.from_line(std::span(buffer, static_cast<std::size_t>(n)), to_door, to_client);
    }
    if (p[1].revents != 0) {
      const ssize_t n = ::recv(door_, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      stream_.to_line(std::span(buffer, static_cast<std::size_t>(n)), to_client);
    }
    if (!send_all(door_, to_door) || !send_all(client_, to_client)) break;
  }
  // One side has gone: the other learns of it as a hang-up.
  ::shutdown(client_, SHUT_RDWR);
  ::shutdown(door_, SHUT_RDWR);
}

int listen_on_loopback(int& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  // The address was bound with port 0, so getsockname() is needed to learn which port the kernel
  // picked.
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      ::listen(fd, 4) != 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size)) {
    if (fd >= 0) ::close(fd);
    return -1;
  }
  port = ntohs(address.sin_port);
  return fd;
}

bool loopback_pair(int& near, int& far) {
  int port = 0;
  const int listener = listen_on_loopback(port);
  if (listener < 0) return false;
  near = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // One thread can connect first and accept afterwards, because the kernel completes the
  // connection in the listener's queue.
  const bool connected =
      near >= 0 && ::connect(near, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  far = connected ? ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC) : -1;
  ::close(listener);
  return far >= 0;
}

}  // namespace qpool::test
