#include "tools/watch.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/host_clock.hpp"
#include "host/terminal_console.hpp"
#include "host/watch_frames.hpp"
#include "host/watch_place.hpp"
#include "pc/bios_keys.hpp"
#include "pc/keyboard.hpp"
#include "text/cp437.hpp"

namespace qpool::tools {

namespace {

namespace fs = std::filesystem;
using host::ScreenFrame;
namespace watch = host::watch;

constexpr std::uint8_t kDetach = 0x1D;  // Ctrl-]
constexpr std::uint64_t kNoticeMs = 4000;
constexpr int kHelloWaitMs = 2000;

struct Options {
  fs::path pool = ".";
  std::optional<std::string> node;
};

std::optional<Options> parse(std::span<const std::string_view> args) {
  Options options;
  bool pool_given = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--node" && i + 1 < args.size()) {
      options.node = std::string(args[++i]);
    } else if (args[i].starts_with("--node=")) {
      options.node = std::string(args[i].substr(7));
    } else if (!args[i].starts_with("-") && !pool_given) {
      options.pool = std::string(args[i]);
      pool_given = true;
    } else {
      return std::nullopt;
    }
  }
  return options;
}

// A node named on the command line as the door names its socket: "03" is node 3.
std::string node_id(const std::string& given) {
  const std::string id = host::node_id_of(given, 0);
  return id == "pid0" ? given : id;
}

// A node's socket, connected, and what it said first.
struct Attached {
  int fd = -1;
  watch::Hello hello;
  watch::FrameReader reader;  // with what came after the hello
  std::string refused;        // the node's notice when it let us go
};

int connect_socket(const fs::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.string().size() >= sizeof address.sun_path) return -1;
  std::strcpy(address.sun_path, path.c_str());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    return fd;
  }
  if (fd >= 0) ::close(fd);
  return -1;
}

// Connects to the node and reads its hello; nullopt when nothing runs there. A node that lets
// us go says why first.
std::optional<Attached> attach(const host::WatchPlace& place, const std::string& id) {
  const fs::path path = place.socket_for(id);
  Attached attached;
  attached.hello.node = id;
  attached.fd = connect_socket(path);
  if (attached.fd < 0) return std::nullopt;
  char buffer[8192];
  for (pollfd p{attached.fd, POLLIN, 0}; ::poll(&p, 1, kHelloWaitMs) == 1;) {
    const ssize_t n = ::recv(attached.fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    attached.reader.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
    if (const auto frame = attached.reader.next()) {
      if (frame->type == watch::FrameType::NOTICE) attached.refused = frame->payload;
      if (frame->type != watch::FrameType::HELLO) break;
      if (const auto hello = watch::decode_hello(frame->payload)) attached.hello = *hello;
      return attached;
    }
  }
  ::close(attached.fd);
  if (attached.refused.empty()) return std::nullopt;
  attached.fd = -1;
  return attached;
}

void say(const std::string& text) { std::fprintf(stderr, "qpoolctl: %s\n", text.c_str()); }

}  // namespace

std::string shown_on_terminal(std::string_view cp437) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char byte : cp437) {
    if (byte < 0x20 || byte == 0x7F) {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else if (byte >= 0x80) {
      text::append_utf8(out, text::kCp437[byte]);
    } else {
      out += static_cast<char>(byte);
    }
  }
  return out;
}

std::string node_list_line(std::string_view node, std::string_view caller) {
  std::string line = "  " + shown_on_terminal(node);
  if (line.size() < 10) line.append(10 - line.size(), ' ');
  return line + " " + shown_on_terminal(caller);
}

namespace {

// The node to watch: the one named, or the only one running; nullopt (and the reason said) else.
std::optional<Attached> choose_node(const host::WatchPlace& place, const Options& options,
                                    const std::string& pool) {
  if (options.node) {
    auto attached = attach(place, node_id(*options.node));
    if (!attached) say("node " + *options.node + " of " + pool + " is not running");
    return attached;
  }
  std::vector<Attached> running;
  for (const std::string& id : place.node_ids()) {
    if (auto attached = attach(place, id)) running.push_back(std::move(*attached));
  }
  if (running.size() == 1) return std::move(running.front());
  if (running.empty()) {
    say("no node of " + pool + " is running");
    return std::nullopt;
  }
  say(std::to_string(running.size()) + " nodes of " + pool + " are running; name one with --node:");
  for (Attached& node : running) {
    std::fprintf(stderr, "%s\n", node_list_line(node.hello.node, node.hello.caller).c_str());
    if (node.fd >= 0) ::close(node.fd);
  }
  return std::nullopt;
}

// The watch itself: the node's frames drawn on this terminal, this terminal's keys sent.
class Session {
 public:
  Session(Attached attached, int tty) : node_(std::move(attached)), console_(clock_, tty) {
    fcntl(node_.fd, F_SETFL, fcntl(node_.fd, F_GETFL) | O_NONBLOCK);
    clock_.loop().add_input(node_.fd, [this] { read_node(); });
    notice("watching node " + node_.hello.node + " (" + node_.hello.caller +
           "): Ctrl-] leaves, the call goes on");
    take_frames();
    draw_if_owed();
  }
  ~Session() { ::close(node_.fd); }

  // Runs until the watch ends; what ended it.
  std::string run() {
    while (ended_.empty()) {
      clock_.wait_until(clock_.now_ms() + host::EventLoop::kTerminalWaitMs);
      take_keys();
      if (console_.hung_up()) ended_ = "this terminal has gone";
      if (notice_until_ != 0 && clock_.now_ms() >= notice_until_) notice("");
    }
    console_.restore();
    return ended_;
  }

 private:
  // A turn's share of the node's bytes: many screens' worth, yet bounded, so that a node that
  // never stops sending still leaves the sysop's keys their turn. What is left waits in the
  // socket; the loop's poll finds it there again on the next turn.
  static constexpr int kReadsPerTurn = 64;
  static constexpr std::size_t kReadSize = 16384;

  // The node's bytes as they come, each read's frames taken at once (so that no more than a
  // read and a frame not yet whole are held), and the screen drawn once for the turn.
  void read_node() {
    for (int reads = 0; reads < kReadsPerTurn && ended_.empty(); ++reads) {
      if (!read_once()) break;
    }
    draw_if_owed();
  }

  // One read of the node's socket and its frames; false when it has nothing more now.
  bool read_once() {
    char buffer[kReadSize];
    ssize_t n;
    do {
      n = ::recv(node_.fd, buffer, sizeof buffer, MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
    if (n <= 0) {
      if (ended_.empty()) ended_ = "the call on node " + node_.hello.node + " has ended";
      return false;
    }
    node_.reader.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
    take_frames();
    return true;
  }

  // The whole frames read so far: of many screens only the newest is drawn, and a notice among
  // them is put up over it.
  void take_frames() {
    while (const auto frame = node_.reader.next()) {
      if (frame->type == watch::FrameType::SCREEN) {
        if (const auto screen = watch::decode_screen(frame->payload)) {
          screen_ = *screen;
          draw_owed_ = true;
        }
      } else if (frame->type == watch::FrameType::NOTICE) {
        put_notice(frame->payload);
        draw_owed_ = true;
      }
    }
    if (node_.reader.bad()) ended_ = "node " + node_.hello.node + " sent " + node_.reader.error();
  }

  // Every key typed since the last turn: Ctrl-] ends the watch, the others go to the node.
  void take_keys() {
    if (console_.take_break()) notice("Ctrl-C is not sent to the node; Ctrl-] leaves the watch");
    for (;;) {
      pc::Keyboard keyboard;
      console_.pump(keyboard);
      if (!keyboard.waiting()) return;
      while (keyboard.waiting()) key(keyboard.read());
    }
  }

  void key(std::uint16_t key) {
    if ((key & 0xFF) == kDetach) {
      ended_ = "left node " + node_.hello.node + "; its call goes on";
    } else if (key == pc::bios_keys::kF5) {
      notice("F5 (the shell) works only at the node's own terminal");
    } else {
      const std::string frame = watch::encode_key(key);
      [[maybe_unused]] const ssize_t n =
          ::send(node_.fd, frame.data(), frame.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    }
  }

  // A line over the status bar for a few seconds; "" takes it away.
  void notice(const std::string& text) {
    put_notice(text);
    draw();
  }

  void put_notice(const std::string& text) {
    notice_ = text.substr(0, ScreenFrame::kCols);
    notice_until_ = text.empty() ? 0 : clock_.now_ms() + kNoticeMs;
    if (notice_until_ != 0) clock_.loop().wake_at(notice_until_);
  }

  void draw_if_owed() {
    if (draw_owed_) draw();
  }

  void draw() {
    draw_owed_ = false;
    ScreenFrame shown = screen_;
    if (!notice_.empty()) {
      for (int col = 0; col < ScreenFrame::kCols; ++col) {
        const std::size_t at = static_cast<std::size_t>(col);
        const char c = at < notice_.size() ? notice_[at] : ' ';
        shown.at(ScreenFrame::kRows - 1, col) = {static_cast<std::uint8_t>(c), 0x4F};
      }
    }
    console_.show(shown);
  }

  Attached node_;
  host::HostClock clock_;
  host::TerminalConsole console_;
  ScreenFrame screen_;
  std::string notice_;
  std::uint64_t notice_until_ = 0;
  bool draw_owed_ = false;  // frames came that are not drawn yet
  std::string ended_;
};

}  // namespace

int watch_main(std::span<const std::string_view> args) {
  const std::optional<Options> options = parse(args);
  if (!options) {
    say("usage: qpoolctl watch [POOL_DIR] [--node N]");
    return 2;
  }
  std::error_code error;
  const fs::path pool = fs::canonical(options->pool, error);
  if (error || !fs::is_directory(pool)) {
    say(options->pool.string() + " is not a pool's folder");
    return 2;
  }
  const host::WatchPlace place(pool, ::geteuid());
  if (const std::string unsafe = place.check(); !unsafe.empty() && fs::exists(place.directory())) {
    say("cannot watch the nodes of " + pool.string() + ": " + unsafe +
        " (run qpoolctl as the BBS's user)");
    return 1;
  }
  std::optional<Attached> node = choose_node(place, *options, pool.string());
  if (!node) return 1;
  if (node->fd < 0) {
    say("node " + shown_on_terminal(node->hello.node) + " " + shown_on_terminal(node->refused) +
        " (run qpoolctl as the BBS's user)");
    return 1;
  }
  const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) {
    say("watch needs a terminal to draw on");
    ::close(node->fd);
    return 2;
  }
  try {
    Session session(std::move(*node), tty);
    say(shown_on_terminal(session.run()));  // it may name the node as the node named itself
  } catch (const std::runtime_error& failure) {
    say(failure.what());
    return 2;
  }
  return 0;
}

int watch_command(const std::vector<std::string>& args, std::ostream&, std::ostream&) {
  const std::vector<std::string_view> words(args.begin(), args.end());
  return watch_main(words);
}

}  // namespace qpool::tools
