/*
 * Derives from a pool's folder and a user id the one directory and name prefix that its node
 * sockets use. The constructor fixes both without touching the disk, so separate processes given
 * the same arguments agree. Building a socket path and listing ids are inverses over that prefix
 * and suffix. Preparing creates the directory and then applies the same check that can be run
 * alone.
 */
#include "host/watch_place.hpp"

#include <sys/stat.h>
#include <sys/un.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace qpool::host {

namespace {

constexpr std::string_view kSuffix = ".sock";

// FNV-1a: the same path gives the same name in every process.
std::string path_hash(const std::string& path) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  // The unsigned char keeps bytes from 80h up from being sign-extended into the hash; the product
  // wraps modulo 2^64.
  for (unsigned char c : path) hash = (hash ^ c) * 0x100000001b3ULL;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text(16, '0');
  // Filled from the right, lowest four bits first, so leading zeros stay and the text is always 16
  // digits.
  for (int i = 15; i >= 0; --i, hash >>= 4) text[static_cast<std::size_t>(i)] = kHex[hash & 15];
  return text;
}

bool fits_socket_name(const std::filesystem::path& directory) {
  constexpr std::size_t kLongestName = WatchPlace::kLongestNodeId + kSuffix.size();
  // The 1 is the slash, and the strict comparison leaves a byte for the closing NUL: with 108
  // bytes, a directory of 88 fits (88 + 1 + 18 = 107).
  return directory.string().size() + 1 + kLongestName < sizeof(sockaddr_un{}.sun_path);
}

}  // namespace

WatchPlace::WatchPlace(const std::filesystem::path& pool, uid_t uid) : uid_(uid) {
  directory_ = pool / ".qpool";
  if (!fits_socket_name(directory_)) {
    directory_ = std::filesystem::path("/tmp") / ("qpool-" + std::to_string(uid));
    prefix_ = path_hash(pool.string()) + "-";
  }
}

std::filesystem::path WatchPlace::socket_for(std::string_view node_id) const {
  return directory_ / (prefix_ + std::string(node_id) + std::string(kSuffix));
}

std::vector<std::string> WatchPlace::node_ids() const {
  std::vector<std::string> ids;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(directory_, error)) {
    const std::string name = entry.path().filename().string();
    // The length test demands an id of at least one character and keeps the subtraction below from
    // wrapping.
    if (name.size() <= prefix_.size() + kSuffix.size() || !name.starts_with(prefix_) ||
        !name.ends_with(kSuffix)) {
      continue;
    }
    const std::string id =
        name.substr(prefix_.size(), name.size() - prefix_.size() - kSuffix.size());
    // No id from node_id_of has a dash, so with an empty prefix this passes over hash-prefixed
    // names.
    if (id.find('-') == std::string::npos) ids.push_back(id);
  }
  // Shorter first puts "2" before "10"; by the same rule "pid7" comes before "12345".
  std::sort(ids.begin(), ids.end(), [](const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  });
  return ids;
}

std::string WatchPlace::prepare() const {
  // EEXIST says only that something has the name, so check() decides whether it will do.
  if (::mkdir(directory_.c_str(), 0700) != 0 && errno != EEXIST) {
    return "cannot make " + directory_.string() + ": " + std::strerror(errno);
  }
  return check();
}

std::string WatchPlace::check() const {
  struct stat st {};
  if (::lstat(directory_.c_str(), &st) != 0) {
    return "cannot look at " + directory_.string() + ": " + std::strerror(errno);
  }
  const std::string where = directory_.string();
  if (S_ISLNK(st.st_mode)) return where + " is a symbolic link";
  if (!S_ISDIR(st.st_mode)) return where + " is not a directory";
  if (st.st_uid != uid_) {
    return where + " belongs to user " + std::to_string(st.st_uid) + ", not " +
           std::to_string(uid_);
  }
  if ((st.st_mode & 077) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return where + " has mode " + mode + ", not 0700";
  }
  return {};
}

std::string node_id_of(std::string_view node_text, pid_t pid) {
  constexpr std::string_view kBlanks = " \t\r";
  const auto first = node_text.find_first_not_of(kBlanks);
  const auto last = node_text.find_last_not_of(kBlanks);
  // Blank text must not reach substr, which throws when it starts at npos.
  std::string_view digits = first == std::string_view::npos
                                ? std::string_view()
                                : node_text.substr(first, last - first + 1);
  const bool number = !digits.empty() && std::all_of(digits.begin(), digits.end(),
                                                     [](char c) { return c >= '0' && c <= '9'; });
  while (number && digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  // Length counts after the zeros are gone: "0000012" gives "12", "123456" the pid form.
  if (!number || digits.size() > 5) return "pid" + std::to_string(pid);
  return std::string(digits);
}

}  // namespace qpool::host
