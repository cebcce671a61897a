// A headless node's watchers, in one process: the server on the host's event loop, each watcher a
// socket of the test's. What a watcher is shown, the keys it gives, and the watchers that stop
// reading, send rubbish or go, none of which ever holds the node up.
#include "host/watch_server.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <vector>

#include "pc/bios_keys.hpp"
#include "pc/keyboard.hpp"
#include "pc/video.hpp"
#include "support/temp_dir.hpp"

namespace qpool::host {
namespace {

using namespace std::chrono_literals;

// Test and server share one thread: the server takes connections and reads keys only while the
// test waits on clock_, so a helper that needs an answer from it calls turn().
class WatchServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    server_ = WatchServer::start(clock_, place_, {"5", "DANA WHITLOCK"}, error);
    // A fatal failure here keeps the test's body from running, so the tests may use server_
    // without checking it.
    ASSERT_TRUE(server_) << error;
  }
  void TearDown() override {
    for (int fd : fds_) ::close(fd);
  }

  // connect() succeeds before the server accepts, since the kernel queues the connection on the
  // listening socket; the turns that follow let the server take it. The descriptor goes into fds_,
  // which TearDown() closes.
  int connect_watcher() {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, server_->socket_path().c_str());
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    fds_.push_back(fd);
    turn();
    return fd;
  }
  // A few turns of the node's wait.
  void turn(int times = 3) {
    // Each wait ends at the latest 10 ms on, so the three turns by default cost about 30 ms.
    for (int i = 0; i < times; ++i) clock_.wait_until(clock_.now_ms() + 10);
  }
  // Every frame the watcher has been sent so far.
  std::vector<watch::Frame> frames_at(int fd, watch::FrameReader& reader) {
    char buffer[65536];
    // Reads until the line has been quiet for 50 ms. A closed peer stays readable for poll(), so
    // the break on zero bytes is what ends the loop then.
    for (pollfd p{fd, POLLIN, 0}; ::poll(&p, 1, 50) == 1;) {
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n <= 0) break;
      reader.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
    }
    std::vector<watch::Frame> frames;
    while (auto frame = reader.next()) frames.push_back(*frame);
    return frames;
  }
  // The reader is new each time, so half a frame left over would be lost with it. Where a read may
  // end inside a frame, keep one reader and use the overload above.
  std::vector<watch::Frame> frames_at(int fd) {
    watch::FrameReader reader;
    return frames_at(fd, reader);
  }
  // MSG_NOSIGNAL turns a connection the server has dropped into a failed assertion instead of a
  // SIGPIPE that would end the test program.
  void type(int fd, std::uint16_t key) {
    const std::string frame = watch::encode_key(key);
    ASSERT_EQ(::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL), ssize_t(frame.size()));
    turn();
  }
  // Keys wait in the server until pump() hands them to a keyboard; this one starts empty, so what
  // it holds is what the server gave.
  std::vector<std::uint16_t> keys_taken() {
    pc::Keyboard keyboard;
    server_->pump(keyboard);
    std::vector<std::uint16_t> keys;
    while (keyboard.waiting()) keys.push_back(keyboard.read());
    return keys;
  }
  // The video with `text` at the top left.
  void show(std::string_view text) {
    // Nothing is cleared first: a shorter text leaves the end of the earlier one on the screen,
    // which is why a test pads "REVIEW" to the nine characters of "MAIN MENU".
    for (std::size_t i = 0; i < text.size(); ++i) {
      video_.set_cursor(0, static_cast<int>(i));
      video_.write_char_attr(static_cast<std::uint8_t>(text[i]), 0x1E, 1);
    }
    server_->render(video_);
  }
  static std::string top_left(const watch::Frame& frame, std::size_t length) {
    const auto screen = watch::decode_screen(frame.payload);
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text += static_cast<char>(screen->cells[i].ch);
    return text;
  }

  // The order matters: place_ is built from pool_'s path, and members go in reverse, so server_ is
  // destroyed before the clock it was started on and before the folder its socket is in.
  test::TempDir pool_;
  HostClock clock_;
  WatchPlace place_{pool_.path, ::geteuid()};
  std::unique_ptr<WatchServer> server_;
  pc::Video video_;
  std::vector<int> fds_;
};

TEST_F(WatchServerTest, AWatcherIsToldTheNodeThenShownTheScreenAsItIsAndEachChange) {
  show("MAIN MENU");
  const int fd = connect_watcher();
  auto frames = frames_at(fd);
  // The menu was rendered before anyone connected, so the second frame shows that the server keeps
  // the last screen for newcomers.
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(watch::decode_hello(frames[0].payload), (watch::Hello{"5", "DANA WHITLOCK"}));
  EXPECT_EQ(top_left(frames[1], 9), "MAIN MENU");
  show("REVIEW   ");
  frames = frames_at(fd);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(top_left(frames[0], 9), "REVIEW   ");
  server_->render(video_);  // nothing changed: nothing sent
  EXPECT_TRUE(frames_at(fd).empty());
}

TEST_F(WatchServerTest, TheSocketIsTheUsersAloneInAFolderOfMode0700AndGoesAtTheEnd) {
  struct stat st {};
  ASSERT_EQ(::lstat(place_.directory().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  ASSERT_EQ(::lstat(server_->socket_path().c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  // Only the bits of group and others are checked; the owner's may be anything.
  EXPECT_EQ(st.st_mode & 077, 0u);
  // A copy, since the path is needed after the server is gone.
  const auto path = server_->socket_path();
  server_.reset();
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(WatchServerTest, AWatchersKeysAreTheSysopsButF5AndCtrlBreakAreDropped) {
  const int fd = connect_watcher();
  // Takes the greeting and first screen off the line, so the read at the end finds only what the
  // keys caused.
  frames_at(fd);
  for (std::uint16_t key : {pc::bios_keys::kF10, pc::bios_keys::kF5, pc::bios_keys::kCtrlBreak,
                            std::uint16_t{0x2300}, pc::bios_keys::kF8}) {
    type(fd, key);
  }
  EXPECT_EQ(keys_taken(),
            (std::vector<std::uint16_t>{pc::bios_keys::kF10, 0x2300, pc::bios_keys::kF8}));
  const auto frames = frames_at(fd);
  // Two keys are dropped, but a single notice comes back.
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].type, watch::FrameType::NOTICE);
  EXPECT_EQ(frames[0].payload, WatchServer::kShellRefused);
}

// Every watcher sees the screen; the keys of each reach the node.
TEST_F(WatchServerTest, SeveralWatchersAtOnce) {
  const int a = connect_watcher();
  const int b = connect_watcher();
  EXPECT_EQ(server_->watchers(), 2u);
  frames_at(a);
  frames_at(b);
  show("BOTH");
  EXPECT_EQ(top_left(frames_at(a).at(0), 4), "BOTH");
  EXPECT_EQ(top_left(frames_at(b).at(0), 4), "BOTH");
  // type() gives the server its turns before the next key is sent, which fixes the order expected
  // below.
  type(a, 0x1E61);
  type(b, 0x3062);
  EXPECT_EQ(keys_taken(), (std::vector<std::uint16_t>{0x1E61, 0x3062}));
}

// A watcher that reads nothing: no render waits for it, it never holds more than the frame under
// way and the newest screen, and once it reads again the last screen it gets is the newest.
TEST_F(WatchServerTest, AWatcherThatStopsReadingHoldsNothingUpAndGetsTheNewestScreen) {
  const int fd = connect_watcher();
  const int small = 4096;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  const auto start = std::chrono::steady_clock::now();
  std::size_t most = 0;
  // Each label differs from the last, as an unchanged screen would not be sent, and all are ten
  // characters, so each covers the one before.
  for (int n = 0; n < 2000; ++n) {
    char label[16];
    std::snprintf(label, sizeof label, "FRAME %04d", n);
    show(label);
    most = std::max(most, server_->most_held());
  }
  // A render that waited even 2 ms for the watcher would make the 2000 take 4 s and fail here.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  EXPECT_GT(most, 0u) << "the watcher never fell behind";
  EXPECT_LE(most, 2 * (watch::kHeaderSize + watch::kScreenPayload));
  // One reader serves all the rounds, because a read may end in the middle of a screen.
  watch::FrameReader reader;
  std::vector<watch::Frame> frames;
  // Each round drains the socket and gives the server a turn to send what it still holds. The
  // empty() check must come first, as back() needs a frame.
  for (int i = 0; i < 50 && (frames.empty() || top_left(frames.back(), 10) != "FRAME 1999"); ++i) {
    turn(1);
    for (auto& frame : frames_at(fd, reader)) frames.push_back(frame);
  }
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(top_left(frames.back(), 10), "FRAME 1999");
  EXPECT_LT(frames.size(), 200u) << "old screens were queued";
  EXPECT_EQ(server_->watchers(), 1u);
}

TEST_F(WatchServerTest, AWatcherThatGoesOrSendsRubbishIsDroppedAlone) {
  const int gone = connect_watcher();
  const int rubbish = connect_watcher();
  const int stays = connect_watcher();
  ::close(gone);
  // Already closed, so TearDown() must not close the number again: it may by then belong to
  // another descriptor.
  std::erase(fds_, gone);
  // The text does not start with the magic "QW", so the stream is bad from its first byte.
  ASSERT_EQ(::send(rubbish, "GET / HTTP/1.0\r\n\r\n", 18, MSG_NOSIGNAL), 18);
  turn();
  EXPECT_EQ(server_->watchers(), 1u);
  frames_at(stays);
  show("STILL HERE");
  EXPECT_EQ(top_left(frames_at(stays).at(0), 10), "STILL HERE");
}

TEST_F(WatchServerTest, AStaleSocketOfANodeThatIsGoneIsTakenAwayAndALiveOneIsLeftAlone) {
  std::string error;
  // The fixture's own server is listening as node 5, so a second one for that node must be
  // refused.
  EXPECT_FALSE(WatchServer::start(clock_, place_, {"5", "SOMEONE"}, error));
  EXPECT_NE(error.find("in use"), std::string::npos) << error;
  // A socket nobody listens on any more, as a door killed with SIGKILL leaves it.
  const auto stale = place_.socket_for("6");
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, stale.c_str());
  // bind() makes the socket's file, and closing the descriptor does not remove it. With no
  // listen() in between, the file is there but nothing answers.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
  auto second = WatchServer::start(clock_, place_, {"6", "SOMEONE"}, error);
  EXPECT_TRUE(second) << error;
}

TEST_F(WatchServerTest, SomethingElseInTheSocketsPlaceIsLeftAloneAndTheCallGoesUnwatched) {
  // An ordinary file, unlike a stale socket, must survive: start() gives no server, says why, and
  // leaves the file in place.
  std::ofstream(place_.socket_for("8")) << "not a socket";
  std::string error;
  EXPECT_FALSE(WatchServer::start(clock_, place_, {"8", "SOMEONE"}, error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(std::filesystem::is_regular_file(place_.socket_for("8")));
}

}  // namespace
}  // namespace qpool::host
