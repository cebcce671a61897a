// The real qpoolctl watch attached to a node that floods it: a fake node of the test's own, on the
// socket the pool's node 1 would have, says a proper hello and then sends screens without pause.
// The sysop's Ctrl-] still ends the watch at once, a notice among the screens still shows, and
// the watcher holds no more than a little of what the node sent, however much that is.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "host/watch_frames.hpp"
#include "host/watch_place.hpp"
#include "support/pty_run.hpp"
#include "support/read_within.hpp"
#include "support/temp_dir.hpp"

namespace qpool::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace watch = host::watch;

// A screen with `text` at its top left.
std::string screen_frame(const std::string& text) {
  host::ScreenFrame screen;
  for (std::size_t i = 0; i < text.size(); ++i) {
    screen.at(0, static_cast<int>(i)) = {static_cast<std::uint8_t>(text[i]), 0x07};
  }
  return watch::encode_screen(screen);
}

// 64 screens in a row, each numbered, sent again and again: about 256 KB a send.
std::string flood_chunk() {
  std::string chunk;
  for (int i = 0; i < 64; ++i) chunk += screen_frame("FLOODED SCREEN " + std::to_string(i));
  return chunk;
}

// A node on `socket`: it takes one watcher, says its hello, and once told to it sends screens
// as fast as the watcher takes them until the watcher goes or the node is stopped. A notice asked
// for is sent between two sends of screens.
class FloodingNode {
 public:
  explicit FloodingNode(const fs::path& socket) : path_(socket) {
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path_.c_str());
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 1) != 0) {
      throw std::runtime_error("cannot listen on " + path_.string());
    }
    thread_ = std::thread([this] { run(); });
  }
  ~FloodingNode() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
    fs::remove(path_);
  }
  FloodingNode(const FloodingNode&) = delete;
  FloodingNode& operator=(const FloodingNode&) = delete;

  void start_flood() { flooding_ = true; }
  void send_notice(const std::string& text) {
    const std::lock_guard lock(mutex_);
    notice_ = text;
  }
  std::uint64_t sent() const { return sent_; }
  bool watcher_gone() const { return gone_; }

 private:
  void run() {
    const int fd = accept_watcher();
    if (fd < 0) return;
    // Room for much in flight, so that the node always has bytes waiting for the watcher.
    const int room = 8 << 20;
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
    if (send_all(fd, watch::encode_hello({"1", "FLOOD TESTER"}))) {
      while (!flooding_ && !stop_) std::this_thread::sleep_for(5ms);
      const std::string chunk = flood_chunk();
      while (!stop_ && send_all(fd, take_notice()) && send_all(fd, chunk)) sent_ += chunk.size();
    }
    ::close(fd);
  }

  int accept_watcher() {
    for (pollfd p{listener_, POLLIN, 0}; !stop_;) {
      if (::poll(&p, 1, 50) == 1) return ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    }
    return -1;
  }

  std::string take_notice() {
    const std::lock_guard lock(mutex_);
    std::string frame = notice_ ? watch::encode_notice(*notice_) : "";
    notice_.reset();
    return frame;
  }

  // False once the watcher has gone (or the node is stopped) before all of `bytes` went.
  bool send_all(int fd, std::string_view bytes) {
    while (!bytes.empty() && !stop_) {
      const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(n));
      } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, 50);
      } else {
        gone_ = true;
        return false;
      }
    }
    return bytes.empty();
  }

  fs::path path_;
  int listener_ = -1;
  std::thread thread_;
  std::atomic<bool> stop_ = false;
  std::atomic<bool> flooding_ = false;
  std::atomic<bool> gone_ = false;
  std::atomic<std::uint64_t> sent_ = 0;
  std::mutex mutex_;
  std::optional<std::string> notice_;
};

// The peak resident set of `pid` so far, in kB (VmHWM of /proc/PID/status); 0 when unread.
long peak_kb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  }
  return 0;
}

constexpr std::uint64_t kFloodBytes = 200ull << 20;
// How much more than it had when it attached the watcher may hold at its peak.
constexpr long kMostGrowthKb = 8 << 10;

TEST(WatchFlood, CtrlBracketLeavesANodeThatFloodsTheWatchAndItsMemoryStaysSmall) {
  TempDir pool;
  const host::WatchPlace place(fs::canonical(pool.path), ::geteuid());
  ASSERT_EQ(place.prepare(), "");
  FloodingNode node(place.socket_for("1"));
  // Freed memory is handed back at once in the sanitizer build, so that its peak counts what
  // the watcher holds rather than what the sanitizer keeps to catch a use after free.
  PtyRun watcher(PtyOptions{.dir = pool.path,
                            .args = {"watch", pool.path.string()},
                            .env = {"ASAN_OPTIONS=quarantine_size_mb=0"},
                            .program = QPOOLCTL_BINARY});
  ASSERT_TRUE(watcher.wait_for("watching node 1 (FLOOD TESTER)")) << watcher.output();
  const long attached_kb = peak_kb(watcher.pid());
  node.start_flood();

  const auto flooded = [&node](const PtyRun&) { return node.sent() >= kFloodBytes; };
  ASSERT_TRUE(watcher.wait_until(flooded, 120s)) << node.sent() << " bytes sent";
  const long flooded_kb = peak_kb(watcher.pid());
  EXPECT_LT(flooded_kb - attached_kb, kMostGrowthKb)
      << "the watcher's peak went from " << attached_kb << " kB to " << flooded_kb << " kB";
  EXPECT_TRUE(watcher.wait_for("FLOODED SCREEN", 3s)) << watcher.screen().text();

  node.send_notice("A NOTICE AMONG THE SCREENS");
  EXPECT_TRUE(watcher.wait_for("A NOTICE AMONG THE SCREENS", 3s)) << watcher.screen().text();

  watcher.type("\x1d");
  ASSERT_TRUE(watcher.wait_ended(5s)) << "Ctrl-] did not end the watch within 5 s";
  const PtyExit end = watcher.wait_exit(1s);
  EXPECT_EQ(end.code, 0);
  EXPECT_TRUE(watcher.screen().shows("left node 1; its call goes on")) << watcher.output();
  EXPECT_TRUE(same_modes(watcher.termios_before(), watcher.termios_after()));
  for (const Deadline deadline(3s); !node.watcher_gone() && !deadline.passed();) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(node.watcher_gone()) << "the node's flood still goes to a watcher that has left";
}

}  // namespace
}  // namespace qpool::test
