#include "pool/data/scoring_ties.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "disk/file_ops.hpp"
#include "disk/temp_file.hpp"
#include "disk/whole_file.hpp"

namespace qpool {

namespace {

// The spill file is read back in pieces of this size, so reading it costs no more memory than
// holding the names did.
constexpr std::size_t kReadPiece = 64 * 1024;
constexpr std::size_t kLengthBytes = 4;

void put_name(std::string& to, std::string_view name) {
  const auto size = static_cast<std::uint32_t>(name.size());
  for (std::size_t i = 0; i < kLengthBytes; ++i) to += static_cast<char>((size >> (8 * i)) & 0xFF);
  to += name;
}

// Visits the whole names at the front of `bytes`; the bytes they took.
std::size_t visit_names(std::string_view bytes,
                        const std::function<void(std::string_view)>& visit) {
  std::size_t at = 0;
  while (bytes.size() - at >= kLengthBytes) {
    std::uint32_t size = 0;
    for (std::size_t i = 0; i < kLengthBytes; ++i) {
      size |= std::uint32_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
    }
    if (bytes.size() - at - kLengthBytes < size) break;
    visit(bytes.substr(at + kLengthBytes, size));
    at += kLengthBytes + size;
  }
  return at;
}

// An unnamed file of `dir` open for reading and writing. Where the file system has no unnamed
// files, a temporary file of the usual kind is made and its name taken away at once; should the
// run end between the two, the next save's sweep of temporary files takes it.
disk::UniqueFd open_spill_file(const std::filesystem::path& dir) {
  const char* at = dir.empty() ? "." : dir.c_str();
  disk::UniqueFd fd(disk::ops::open_at(AT_FDCWD, at, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (fd || (errno != EOPNOTSUPP && errno != EISDIR)) return fd;
  const auto temp = disk::create_temp_file(dir);
  if (!temp) return {};
  disk::UniqueFd both(
      disk::ops::open_at(AT_FDCWD, temp->path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
  ::unlink(temp->path.c_str());
  return both;
}

}  // namespace

TiedPickers::TiedPickers(std::filesystem::path spill_dir, std::size_t most_names,
                         std::size_t most_bytes)
    : spill_dir_(std::move(spill_dir)),
      most_names_(std::max<std::size_t>(most_names, 1)),
      most_bytes_(most_bytes) {}

bool TiedPickers::note(int correct, std::string_view name) {
  if (correct <= 0 || correct < best_) return true;
  if (correct > best_) {
    best_ = correct;
    if (!forget_all()) return false;
  }
  put_name(held_, name);
  ++held_names_;
  ++count_;
  if (held_names_ >= most_names_ || held_.size() >= most_bytes_) return spill();
  return true;
}

bool TiedPickers::forget_all() {
  held_.clear();
  held_names_ = 0;
  count_ = 0;
  if (spilled_bytes_ == 0) return true;
  spilled_bytes_ = 0;
  // Only the bytes counted are ever read back, so a cut that fails loses nothing: the file is
  // written over from its start.
  disk::ops::ftruncate(spill_.get(), 0);
  return ::lseek(spill_.get(), 0, SEEK_SET) == 0;
}

bool TiedPickers::spill() {
  if (!spill_) spill_ = open_spill_file(spill_dir_);
  if (!spill_ || !disk::write_all(spill_.get(), held_)) return false;
  spilled_bytes_ += held_.size();
  held_.clear();
  held_names_ = 0;
  return true;
}

bool TiedPickers::for_each(const std::function<void(std::string_view)>& visit) const {
  std::string piece;
  for (std::uint64_t at = 0; at < spilled_bytes_;) {
    const std::size_t kept = piece.size();
    const auto asked =
        static_cast<std::size_t>(std::min<std::uint64_t>(kReadPiece, spilled_bytes_ - at));
    piece.resize(kept + asked);
    const ssize_t n = ::pread(spill_.get(), piece.data() + kept, asked, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) {
      piece.resize(kept);
      continue;
    }
    if (n <= 0) return false;
    piece.resize(kept + static_cast<std::size_t>(n));
    at += static_cast<std::uint64_t>(n);
    piece.erase(0, visit_names(piece, visit));
  }
  if (!piece.empty()) return false;  // the file ended inside a name
  visit_names(held_, visit);
  return true;
}

}  // namespace qpool
