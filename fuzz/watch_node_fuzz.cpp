// Any bytes from a watcher, through a real node's watch socket: a watch server on the host's
// event loop, a watcher connected to it over the Unix socket that sends the input in writes of
// any size. The node reads them in its wait without ever being held up; the keys it takes are
// keys of whole KEY frames (never F5 or Ctrl-Break, never more than the frames sent), at most as
// many as it keeps waiting; what it sends the watcher is good frames within their limits; and a
// watcher that sent a bad frame is let go.
//
// The input is chunks: a byte whose low seven bits are the chunk's length, then the chunk's bytes.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.hpp"
#include "host/host_clock.hpp"
#include "host/watch_frames.hpp"
#include "host/watch_place.hpp"
#include "host/watch_server.hpp"
#include "pc/bios_keys.hpp"
#include "pc/keyboard.hpp"
#include "pc/video.hpp"

namespace {

namespace watch = qpool::host::watch;
using qpool::fuzz::check;
using qpool::host::WatchServer;

// The node's clock and place, made once: a node's wait and its socket's folder are the same for
// every input.
struct Node {
  Node() : place(pool.path, ::geteuid()) {}
  qpool::fuzz::ScratchDir pool;
  qpool::host::HostClock clock;
  qpool::host::WatchPlace place;
};

Node& node() {
  static Node the_node;  // its folder goes at the end of the process
  return the_node;
}

int connect_to(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  check(fd >= 0 && path.size() < sizeof address.sun_path);
  std::strcpy(address.sun_path, path.c_str());
  check(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
  return fd;
}

// One turn of the node's wait, which never waits here.
void turn() { node().clock.wait_until(node().clock.now_ms()); }

// Whatever the node has sent the watcher by now; false once the node has let it go.
bool take_sent(int fd, std::string& into) {
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
      into.append(buffer, static_cast<std::size_t>(n));
    } else {
      return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
  }
}

// The keys that whole good KEY frames of the input carry, as far as the stream is good.
std::vector<std::uint16_t> keys_in(std::string_view bytes, bool& bad) {
  watch::FrameReader reader;
  reader.feed(bytes);
  std::vector<std::uint16_t> keys;
  while (const auto frame = reader.next()) {
    if (frame->type != watch::FrameType::KEY) continue;
    const std::uint16_t key = *watch::decode_key(frame->payload);
    if (key != qpool::pc::bios_keys::kF5 && key != qpool::pc::bios_keys::kCtrlBreak) {
      keys.push_back(key);
    }
  }
  bad = reader.bad();
  return keys;
}

void check_frames(const std::string& sent) {
  watch::FrameReader reader;
  reader.feed(sent);
  bool first = true;
  while (const auto frame = reader.next()) {
    check(frame->payload.size() <= watch::kMaxPayload);
    check(!first || frame->type == watch::FrameType::HELLO);
    first = false;
  }
  check(!reader.bad());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string error;
  std::unique_ptr<WatchServer> server =
      WatchServer::start(node().clock, node().place, {"7", "DANA WHITLOCK"}, error);
  check(server != nullptr);
  qpool::pc::Video video;
  server->render(video);
  const int fd = connect_to(server->socket_path());
  std::string all;
  std::string sent;
  bool open = true;
  qpool::pc::Keyboard keyboard;
  std::vector<std::uint16_t> taken;
  const auto take_keys = [&] {
    server->pump(keyboard);
    while (keyboard.waiting()) taken.push_back(keyboard.read());
  };
  turn();
  for (std::size_t at = 0; at < size && open;) {
    const std::size_t length = data[at++] & 0x7F;
    const std::size_t end = std::min(at + length, size);
    const std::string_view chunk = input.substr(at, end - at);
    at = end;
    if (::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL) < 0) break;
    all += chunk;
    turn();
    if ((length & 1) != 0) take_keys();  // a node that is busy lets keys wait
    open = take_sent(fd, sent);
  }
  turn();
  take_keys();
  bool bad = false;
  const std::vector<std::uint16_t> keys = keys_in(all, bad);
  check(taken.size() <= keys.size());
  for (std::uint16_t key : taken) {
    check(key != qpool::pc::bios_keys::kF5 && key != qpool::pc::bios_keys::kCtrlBreak);
  }
  // Keys beyond what the node keeps waiting are dropped, the others taken in their order.
  auto next = keys.begin();
  for (std::uint16_t key : taken) {
    next = std::find(next, keys.end(), key);
    check(next != keys.end());
    ++next;
  }
  open = open && take_sent(fd, sent);
  if (bad) check(!open || server->watchers() == 0);
  check_frames(sent);
  ::close(fd);
  turn();
  server.reset();
  return 0;
}
