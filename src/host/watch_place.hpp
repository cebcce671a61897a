#pragma once
// Where the nodes of a pool publish their screens, found from the pool's folder alone, so that the
// door and `qpoolctl watch` agree without a setting: a directory `.qpool/` in the pool's folder,
// or, when a socket's path there would not fit the 108 bytes of a Unix socket's name,
// `/tmp/qpool-UID/` with a hash of the pool folder's real path before each socket's name (a BBS
// started with an empty environment has no runtime directory to use instead). Each node's socket
// is named by its node id: the node number the drop file gives, else "pid" and the door's process
// id. The directory is the door's user's alone: mode 0700, owned by that user, and checked with
// lstat, so a symbolic link or a directory another user made in its place is refused.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qpool::host {

class WatchPlace {
 public:
  // The place of the pool whose folder's real path is `pool`, for the user `uid`.
  WatchPlace(const std::filesystem::path& pool, uid_t uid);

  const std::filesystem::path& directory() const { return directory_; }
  std::filesystem::path socket_for(std::string_view node_id) const;
  // The node ids of the sockets there, in order.
  std::vector<std::string> node_ids() const;

  // Makes the directory (mode 0700) when it is not there; "" when it is there and safe (see
  // check()), else why not.
  std::string prepare() const;
  // "" when the directory is a directory, not a link, owned by the user and closed to everyone
  // else; else why not.
  std::string check() const;

  // The longest node id: "pid" and a process id.
  static constexpr std::size_t kLongestNodeId = 13;

 private:
  std::filesystem::path directory_;
  std::string prefix_;  // before each socket's name in the shared folder
  uid_t uid_;
};

// The node id of a door: its drop file's whole node number (digits, leading zeros and blanks left
// out, at most five), else "pid" and `pid`. A node text of anything else never names a file.
std::string node_id_of(std::string_view node_text, pid_t pid);

}  // namespace qpool::host
