#include "host/watch_server.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/screen_frame.hpp"
#include "pc/bios_keys.hpp"
#include "pc/keyboard.hpp"

namespace qpool::host {

namespace {

// Past this, a watcher that reads nothing is sent no more notices.
constexpr std::size_t kMostHeld = 3 * (watch::kHeaderSize + watch::kScreenPayload);

bool socket_address(const std::filesystem::path& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  if (text.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return true;
}

int bind_socket(int fd, const sockaddr_un& address) {
  return ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

// True when a socket is at `address` and nothing listens on it any more: a node that is gone.
bool stale_socket(const std::filesystem::path& path, const sockaddr_un& address) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return false;
  const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (probe < 0) return false;
  const int got = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  const bool refused = got != 0 && errno == ECONNREFUSED;
  ::close(probe);
  return refused;
}

// The node's socket bound at `path`, a stale one of a node that is gone taken away first;
// -1 and `error` when it cannot be.
int bind_node_socket(const std::filesystem::path& path, std::string& error) {
  sockaddr_un address;
  if (!socket_address(path, address)) {
    error = path.string() + " is too long for a socket's name";
    return -1;
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = std::string("cannot make a socket: ") + std::strerror(errno);
    return -1;
  }
  int bound = bind_socket(fd, address);
  if (bound != 0 && errno == EADDRINUSE && stale_socket(path, address)) {
    ::unlink(path.c_str());
    bound = bind_socket(fd, address);
  }
  if (bound != 0 || ::chmod(path.c_str(), 0600) != 0 || ::listen(fd, 8) != 0) {
    error = errno == EADDRINUSE ? path.string() + " is in use by a running door or is not a socket"
                                : "cannot listen on " + path.string() + ": " + std::strerror(errno);
    ::close(fd);
    return -1;
  }
  return fd;
}

bool peer_is(int fd, uid_t uid) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == uid;
}

// A few bytes to a socket that has just been accepted, if it takes them now.
void tell(int fd, const std::string& frame) {
  [[maybe_unused]] const ssize_t n =
      ::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

}  // namespace

std::unique_ptr<WatchServer> WatchServer::start(HostClock& clock, const WatchPlace& place,
                                                const watch::Hello& hello, std::string& error) {
  error = place.prepare();
  if (!error.empty()) return nullptr;
  const std::filesystem::path path = place.socket_for(hello.node);
  const int listener = bind_node_socket(path, error);
  if (listener < 0) return nullptr;
  struct stat st {};
  ::stat(path.c_str(), &st);
  return std::unique_ptr<WatchServer>(new WatchServer(clock, listener, path, st.st_ino, hello));
}

WatchServer::WatchServer(HostClock& clock, int listener, std::filesystem::path path, ino_t inode,
                         watch::Hello hello)
    : clock_(clock),
      listener_(listener),
      path_(std::move(path)),
      inode_(inode),
      hello_(std::move(hello)) {
  clock_.loop().add_input(listener_, [this] { accept_watchers(); });
}

WatchServer::~WatchServer() { restore(); }

void WatchServer::accept_watchers() {
  for (;;) {
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    if (peer_is(fd, ::geteuid())) {
      attach(fd);
    } else {
      tell(fd, watch::encode_notice(kOtherUser));
      ::close(fd);
    }
  }
}

// A new watcher is told which node it sees and is shown the screen as it is.
void WatchServer::attach(int fd) {
  watchers_.emplace_back();
  watchers_.back().fd = fd;
  const auto watcher = std::prev(watchers_.end());
  clock_.loop().add_input(fd, [this, watcher] { read_from(watcher); });
  queue(*watcher, watch::encode_hello(hello_));
  if (video_ != nullptr) {
    last_screen_ = watch::encode_screen(ScreenFrame::of(*video_));
    send_screen(*watcher, last_screen_);
  }
  if (!write_out(*watcher)) return drop(watcher);
  watch_room(watcher);
}

// With nobody watching, only where the screen is is kept.
void WatchServer::render(const pc::Video& video) {
  video_ = &video;
  if (watchers_.empty()) return;
  std::string screen = watch::encode_screen(ScreenFrame::of(video));
  if (screen == last_screen_) return;
  last_screen_ = std::move(screen);
  for (auto watcher = watchers_.begin(); watcher != watchers_.end();) {
    const auto here = watcher++;
    send_screen(*here, last_screen_);
    if (!write_out(*here)) {
      drop(here);
    } else {
      watch_room(here);
    }
  }
}

void WatchServer::send_screen(Watcher& watcher, const std::string& screen) {
  if (watcher.out.empty()) {
    watcher.out = screen;
    watcher.sent = 0;
  } else {
    watcher.next_screen = screen;  // the one before it, if any, is never sent
  }
}

void WatchServer::queue(Watcher& watcher, const std::string& bytes) {
  if (watcher.out.size() - watcher.sent + bytes.size() <= kMostHeld) watcher.out += bytes;
}

// As much as the watcher takes now; false when it has gone.
bool WatchServer::write_out(Watcher& watcher) {
  while (!watcher.out.empty()) {
    const ssize_t n = ::send(watcher.fd, watcher.out.data() + watcher.sent,
                             watcher.out.size() - watcher.sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    if (n <= 0) return false;
    watcher.sent += static_cast<std::size_t>(n);
    if (watcher.sent < watcher.out.size()) continue;
    watcher.out.clear();
    watcher.sent = 0;
    watcher.out.swap(watcher.next_screen);
  }
  return true;
}

// The wait looks for room only while the watcher has bytes waiting.
void WatchServer::watch_room(WatcherList::iterator watcher) {
  clock_.loop().watch_output(watcher->fd, !watcher->out.empty(), [this, watcher] {
    if (!write_out(*watcher)) return drop(watcher);
    watch_room(watcher);
  });
}

void WatchServer::read_from(WatcherList::iterator watcher) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::recv(watcher->fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n <= 0) return drop(watcher);  // end of file, or an error: the watcher has gone
    watcher->reader.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
    while (const auto frame = watcher->reader.next()) take_frame(*watcher, *frame);
    if (watcher->reader.bad()) return drop(watcher);
  }
  if (!write_out(*watcher)) return drop(watcher);
  watch_room(watcher);
}

// A watcher's key is the sysop's; F5 is answered and dropped, Ctrl-Break (no key) dropped.
void WatchServer::take_frame(Watcher& watcher, const watch::Frame& frame) {
  if (frame.type != watch::FrameType::KEY) return;
  const std::optional<std::uint16_t> key = watch::decode_key(frame.payload);
  if (!key || *key == pc::bios_keys::kCtrlBreak) return;
  if (*key == pc::bios_keys::kF5) return queue(watcher, watch::encode_notice(kShellRefused));
  if (keys_.size() < kMostKeysWaiting) keys_.push_back(*key);
}

void WatchServer::pump(pc::Keyboard& keyboard) {
  while (!keys_.empty() && keyboard.has_room()) {
    keyboard.push(keys_.front());
    keys_.pop_front();
  }
}

void WatchServer::drop(WatcherList::iterator watcher) {
  clock_.loop().remove_input(watcher->fd);
  clock_.loop().remove_output(watcher->fd);
  ::close(watcher->fd);
  watchers_.erase(watcher);
}

std::size_t WatchServer::most_held() const {
  std::size_t most = 0;
  for (const Watcher& watcher : watchers_) {
    most = std::max(most, watcher.out.size() - watcher.sent + watcher.next_screen.size());
  }
  return most;
}

// The socket goes when the door ends: only ours, not one a later door of the node has made.
void WatchServer::restore() {
  while (!watchers_.empty()) {
    write_out(watchers_.front());
    drop(watchers_.begin());
  }
  if (listener_ < 0) return;
  clock_.loop().remove_input(listener_);
  ::close(listener_);
  listener_ = -1;
  struct stat st {};
  if (::lstat(path_.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_ino == inode_) {
    ::unlink(path_.c_str());
  }
}

}  // namespace qpool::host
