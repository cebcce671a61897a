#pragma once
// A headless node's local screen published on a Unix socket (see watch_place.hpp for where, and
// watch_frames.hpp for the frames), for the sysop's `qpoolctl watch`. It is one more output of the
// host's console: it shows the screen to every watcher attached and brings their keys into the
// PC's keyboard buffer as the sysop's, so that F8, F9, F10 and Alt-H work as at the node's own
// keyboard. F5 is refused (the shell needs the node's own terminal): it is dropped, never passed to
// the game, and the watcher is told so.
//
// Everything runs in the door's one wait: the listening socket and each watcher are descriptors of
// the event loop, and no write ever waits. A watcher gets the hello and the screen as it is when it
// attaches, then every screen that differs from the last, whole; one that is behind has at most the
// frame under way and one screen after it, which a newer screen replaces. A write error, end of
// file or a bad frame drops that watcher alone. Only the door's own user may attach
// (SO_PEERCRED). Without a watcher, showing the screen costs nothing.
#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <list>
#include <memory>
#include <string>

#include "host/host_clock.hpp"
#include "host/watch_frames.hpp"
#include "host/watch_place.hpp"
#include "pc/sysop_console.hpp"

namespace qpool::host {

class WatchServer : public pc::SysopConsole {
 public:
  // Publishes the node `hello.node` of `place`; nullptr and `error` says why when the socket
  // cannot be made (its directory is not safe, a running door has the node's socket already).
  static std::unique_ptr<WatchServer> start(HostClock& clock, const WatchPlace& place,
                                            const watch::Hello& hello, std::string& error);
  ~WatchServer() override;
  WatchServer(const WatchServer&) = delete;
  WatchServer& operator=(const WatchServer&) = delete;

  void render(const pc::Video& video) override;
  void pump(pc::Keyboard& keyboard) override;
  // The last screen goes to every watcher as far as it takes it now; then they are let go.
  void restore() override;

  const std::filesystem::path& socket_path() const { return path_; }
  std::size_t watchers() const { return watchers_.size(); }
  // The bytes waiting for a watcher that is behind: the most any one of them holds.
  std::size_t most_held() const;

  // What a watcher's F5 is answered with.
  static constexpr std::string_view kShellRefused =
      "F5 (the shell) works only at the node's own terminal";
  // What a peer of another user is told before it is let go.
  static constexpr std::string_view kOtherUser =
      "refused: only the BBS's own user may watch its nodes";
  // Keys a watcher typed ahead beyond this many are dropped, as a full keyboard drops them.
  static constexpr std::size_t kMostKeysWaiting = 64;

 private:
  struct Watcher {
    int fd = -1;
    watch::FrameReader reader;
    std::string out;          // the frames under way, the first perhaps part sent
    std::size_t sent = 0;     // of `out`
    std::string next_screen;  // the newest screen not yet begun
  };
  using WatcherList = std::list<Watcher>;

  WatchServer(HostClock& clock, int listener, std::filesystem::path path, ino_t inode,
              watch::Hello hello);
  void accept_watchers();
  void attach(int fd);
  void read_from(WatcherList::iterator watcher);
  void take_frame(Watcher& watcher, const watch::Frame& frame);
  void send_screen(Watcher& watcher, const std::string& screen);
  void queue(Watcher& watcher, const std::string& bytes);
  bool write_out(Watcher& watcher);
  void watch_room(WatcherList::iterator watcher);
  void drop(WatcherList::iterator watcher);

  HostClock& clock_;
  int listener_;
  std::filesystem::path path_;
  ino_t inode_;  // of the socket's file, so that only ours is removed at the end
  watch::Hello hello_;
  const pc::Video* video_ = nullptr;  // the PC's screen, once shown
  std::string last_screen_;           // the last screen sent, encoded
  WatcherList watchers_;
  std::deque<std::uint16_t> keys_;  // the watchers' keys, waiting for room in the BIOS buffer
};

}  // namespace qpool::host
