// Watching a headless node with the real programs: a qpool on a socket line with no terminal of
// the sysop's, and qpoolctl watch on a pseudo-terminal of the test's, found from the pool's folder
// alone. The sysop sees the call and ends it with F8; watchers that die or stop reading leave the
// call as it was; the socket's folder is the BBS user's alone and another user's peer is refused.
#include <poll.h>
#include <signal.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "host/watch_frames.hpp"
#include "support/child_wait.hpp"
#include "support/demo_call.hpp"
#include "support/drop_file_text.hpp"
#include "support/line_run.hpp"
#include "support/pty_run.hpp"

namespace qpool::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr std::string_view kMainMenu = "M A I N     M E N U";
constexpr std::string_view kSysopClose = "Sysop has requested your return to the board...";
constexpr std::string_view kF8 = "\x1b[19~";  // xterm's, the watcher's terminal's type

class WatchE2e : public ::testing::Test {
 protected:
  std::unique_ptr<LineRun> start_door(const fs::path& dir, std::string_view node = "1") {
    DemoPool::write_door_sys(dir, node);
    return std::make_unique<LineRun>(
        LineOptions{.dir = dir, .args = {"DOOR.SYS", "PORT:F:1"}, .env = {}});
  }
  std::unique_ptr<PtyRun> start_watch(std::vector<std::string> args = {}) {
    args.insert(args.begin(), {"watch", pool_.path().string()});
    return std::make_unique<PtyRun>(
        PtyOptions{.dir = pool_.path(), .args = args, .env = {}, .program = QPOOLCTL_BINARY});
  }
  fs::path socket_of(std::string_view node) const {
    return pool_.path() / ".qpool" / (std::string(node) + ".sock");
  }
  // Waits for the door's socket to be there (the door makes it once it has read its drop file).
  ::testing::AssertionResult published(std::string_view node = "1") {
    for (int i = 0; i < 300; ++i) {
      if (fs::is_socket(socket_of(node))) return ::testing::AssertionSuccess();
      usleep(20'000);
    }
    return ::testing::AssertionFailure() << "no socket at " << socket_of(node);
  }
  // The time from a key to its echo on the make-selections screen, typed at the first game.
  static std::chrono::milliseconds echo_time(LineRun& run, std::string_view key) {
    const std::size_t from = run.output().size();
    const auto start = std::chrono::steady_clock::now();
    run.type(key);
    EXPECT_TRUE(run.wait_for_bytes(key, from, 5s));
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start);
  }

  DemoPool pool_;
};

TEST_F(WatchE2e, TheWatcherSeesTheMainMenuAndItsF8EndsTheCallWithTheSysopsMessage) {
  auto door = start_door(pool_.path());
  ASSERT_TRUE(door->wait_for(kMainMenu, 30s)) << door->screen().text() << door->errors();
  auto watch = start_watch();
  ASSERT_TRUE(watch->wait_for(kMainMenu)) << watch->screen().text();
  EXPECT_TRUE(watch->wait_for("DANA WHITLOCK")) << watch->screen().text();  // the status bar
  EXPECT_TRUE(watch->wait_for("ALT-H=Help")) << watch->screen().text();
  watch->type(kF8);
  ASSERT_TRUE(door->wait_for(kSysopClose, 10s)) << door->output();
  const PtyExit door_end = door->wait_exit(10s);
  EXPECT_EQ(door_end.code, 1) << door->errors();
  const PtyExit watch_end = watch->wait_exit(10s);
  EXPECT_EQ(watch_end.code, 0);
  EXPECT_NE(watch->output().find("the call on node 1 has ended"), std::string::npos)
      << watch->output();
  EXPECT_TRUE(same_modes(watch->termios_before(), watch->termios_after()));
  EXPECT_FALSE(fs::exists(socket_of("1"))) << "the socket outlived the door";
}

// Ctrl-] leaves the call running; F5 is refused at the watcher and never reaches the door.
TEST_F(WatchE2e, CtrlBracketDetachesAndTheCallGoesOnToItsFarewell) {
  auto door = start_door(pool_.path());
  const auto before = pool_.files();
  ASSERT_TRUE(reach_make_selections(*door));
  auto watch = start_watch();
  ASSERT_TRUE(watch->wait_for("(1,2,T,Q)")) << watch->screen().text();
  watch->type("\x1b[15~");  // F5
  EXPECT_TRUE(watch->wait_for("F5 (the shell) works only at the node's own terminal"));
  watch->type("\x1d");
  const PtyExit watch_end = watch->wait_exit(10s);
  EXPECT_EQ(watch_end.code, 0);
  EXPECT_NE(watch->output().find("its call goes on"), std::string::npos) << watch->output();
  EXPECT_EQ(door->output().find("Sysop has exited to DOS"), std::string::npos);
  ASSERT_TRUE(pick_and_leave(*door));
  expect_ended_at_the_farewell(*door, pool_, before);
}

// A watcher killed in the middle of the call, and one that connects and never reads, leave the
// caller's echo as it was (well within a second) and the call to its end.
TEST_F(WatchE2e, AWatcherKilledAndOneThatStopsReadingLeaveTheCallAndItsEcho) {
  auto door = start_door(pool_.path());
  const auto before = pool_.files();
  ASSERT_TRUE(door->wait_for(kMainMenu, 30s)) << door->errors();
  auto killed = start_watch();
  ASSERT_TRUE(killed->wait_for(kMainMenu)) << killed->screen().text();
  killed->send_signal(SIGKILL);
  killed->wait_exit(5s);
  const int stalled = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int small = 1024;
  ::setsockopt(stalled, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, socket_of("1").c_str());
  ASSERT_EQ(::connect(stalled, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  door->type("M");
  ASSERT_TRUE(door->wait_for("(1,2,T,Q)"));
  for (const char* key : {"1", "T", "2"}) {
    EXPECT_LT(echo_time(*door, key), 1000ms) << key;
  }
  door->type("2");
  ASSERT_TRUE(door->wait_for("IS THE INFORMATION CORRECT?"));
  door->type("Y");
  ASSERT_TRUE(door->wait_for(kMainMenu));
  door->type("Q");
  ASSERT_TRUE(door->wait_for("P I C K M A S T E R"));
  door->type(" ");
  ASSERT_TRUE(door->wait_for("Thanks for playing"));
  expect_ended_at_the_farewell(*door, pool_, before);
  ::close(stalled);
}

TEST_F(WatchE2e, TheSocketsFolderIsTheUsersAloneAndTheNodeIsNamedByItsNumber) {
  auto door = start_door(pool_.path(), "7");
  ASSERT_TRUE(published("7"));
  struct stat st {};
  ASSERT_EQ(::lstat((pool_.path() / ".qpool").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_EQ(st.st_uid, ::geteuid());
}

// With two nodes running, a watch without --node lists them and ends with 1; --node picks one.
TEST_F(WatchE2e, WithSeveralNodesTheWatchListsThemAndNodePicksOne) {
  auto one = start_door(pool_.path(), "1");
  ASSERT_TRUE(published("1"));
  auto two = start_door(pool_.path(), "2");
  ASSERT_TRUE(published("2"));
  auto listing = start_watch();
  const PtyExit listed = listing->wait_exit(10s);
  EXPECT_EQ(listed.code, 1);
  EXPECT_TRUE(listing->screen().shows("2 nodes of")) << listing->output();
  EXPECT_TRUE(listing->screen().shows("  1        DANA WHITLOCK")) << listing->screen().text();
  EXPECT_TRUE(listing->screen().shows("  2        DANA WHITLOCK")) << listing->screen().text();
  ASSERT_TRUE(two->wait_for(kMainMenu, 30s));
  auto watch = start_watch({"--node", "2"});
  ASSERT_TRUE(watch->wait_for(kMainMenu)) << watch->screen().text();
  watch->type("\x1d");
  EXPECT_EQ(watch->wait_exit(10s).code, 0);
}

TEST_F(WatchE2e, NoNodeRunningIsSaid) {
  auto watch = start_watch();
  const PtyExit end = watch->wait_exit(10s);
  EXPECT_EQ(end.code, 1);
  EXPECT_TRUE(watch->screen().shows("is running")) << watch->output();
}

// A peer of another user: connected as user 65534 (its file system access kept as root's, so
// that it reaches the socket at all), it is told why and let go; the call goes on.
TEST_F(WatchE2e, APeerOfAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to be another user";
  auto door = start_door(pool_.path());
  ASSERT_TRUE(published("1"));
  const std::string path = socket_of("1").string();
  const pid_t child = fork();
  if (child == 0) {
    if (setresuid(65534, 65534, 0) != 0) _exit(20);
    setfsuid(0);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) _exit(21);
    host::watch::FrameReader reader;
    char buffer[8192];
    std::string seen;
    for (pollfd p{fd, POLLIN, 0}; ::poll(&p, 1, 5000) == 1;) {
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;  // let go
      reader.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
      while (auto frame = reader.next()) seen += static_cast<char>(frame->type);
    }
    _exit(seen == std::string(1, static_cast<char>(host::watch::FrameType::NOTICE)) ? 0 : 22);
  }
  const std::optional<int> ended = test::wait_status_within(child, 30s);
  ASSERT_TRUE(ended) << "the watcher did not end within 30 s";
  const int status = *ended;
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "21: could not connect, 22: was not refused";
  ASSERT_TRUE(door->wait_for(kMainMenu, 30s));
}

}  // namespace
}  // namespace qpool::test
