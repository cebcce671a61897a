/*
 * Reads whole files into memory and writes them in one of two ways: replaced through a flushed
 * temporary file and a rename, or extended by bytes added at the end. Both ways send their bytes
 * through write_all. An append looks at the file's last byte first and hands the work back when
 * the text would run on from an unfinished line. AppendFile keeps one descriptor for a run of
 * appends and flushes it at close. PlayerFiles tries the exact name first and lists the directory
 * once, at the first miss, for other spellings.
 */
#include "pool/safe_files.hpp"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <limits>

#include "door/platform/files.hpp"
#include "pool/append_file.hpp"

namespace qpool::pool_io {

namespace {

// A function-local static is built at first use; while it is empty, write_some goes to the
// system's write.
WriteFunction& write_function() {
  static WriteFunction function;
  return function;
}

ssize_t write_some(int fd, const void* data, std::size_t size) {
  if (write_function()) return write_function()(fd, data, size);
  return ::write(fd, data, size);
}

}  // namespace

// One write may take fewer bytes than asked: if 4 of 10 go out, the loop comes back with the other
// 6. A return of 0 counts as failure, so the loop cannot spin. On false, part of the bytes may
// already be in the file.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write_some(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

namespace {

// The rename that replaced a file is made durable by flushing its directory.
void sync_directory(const fs::path& dir) {
  // A bare file name has an empty parent path, which stands for the current directory.
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// The new file keeps the permissions the sysop gave the old one.
void keep_mode(int fd, const fs::path& target) {
  // With no old file, stat fails and the mode given at creation stays.
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) ::fchmod(fd, st.st_mode & 07777);
}

bool write_temp(const fs::path& target, const fs::path& temp, std::string_view bytes) {
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  keep_mode(fd, target);
  // Flushed before the caller renames it, so that the target's name does not come to stand for
  // bytes still unwritten after a crash.
  const bool ok = write_all(fd, bytes) && ::fsync(fd) == 0;
  // close comes first in the test, so the descriptor is let go even when the write failed.
  return ::close(fd) == 0 && ok;
}

std::string lower(std::string_view text) {
  std::string out(text);
  // tolower is undefined for negative values, which a plain char above 127 can be.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

fs::path pool_path(const fs::path& dir, std::string_view name) {
  if (auto found = pc::find_any_case(dir, name)) return *found;
  return dir / std::string(name);
}

std::optional<std::string> read_whole_line(pc::TextFile& file) {
  return file.read_line(std::numeric_limits<std::size_t>::max());
}

std::string_view without_line_end(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  return line;
}

// The temporary file must be on the target's file system, since rename cannot cross to another.
// Whoever opens the target gets the old text or the new one whole. After RENAME_FAILED the target
// is unchanged and the finished temporary file is still there.
Replaced replace_file(const fs::path& target, const fs::path& temp, std::string_view bytes) {
  if (!write_temp(target, temp, bytes)) {
    ::unlink(temp.c_str());
    return Replaced::WRITE_FAILED;
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) return Replaced::RENAME_FAILED;
  sync_directory(target.parent_path());
  return Replaced::OK;
}

namespace {

// Opens for appending, creating the file when missing; `created` tells which.
int open_for_append(const fs::path& target, bool& created) {
  // O_EXCL succeeds only when this call makes the file, so `created` is exact. Reading is asked
  // for too, because the last byte is checked through the same descriptor.
  int fd = ::open(target.c_str(), O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  created = fd >= 0;
  if (!created && errno == EEXIST) fd = ::open(target.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
  return fd;
}

bool ends_with_line_end(int fd, off_t size) {
  char last = 0;
  // An empty file has no line to run on from. For 120 bytes the byte at offset 119 is read; a
  // failed read counts as no line end.
  return size == 0 || (::pread(fd, &last, 1, size - 1) == 1 && last == '\n');
}

}  // namespace

Appended append_after_line_end(const fs::path& target, std::string_view bytes, bool sync) {
  bool created = false;
  const int fd = open_for_append(target, created);
  if (fd < 0) return Appended::FAILED;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return Appended::FAILED;
  }
  if (!ends_with_line_end(fd, st.st_size)) {
    ::close(fd);
    // Nothing has been written here, so the caller can still rewrite the file whole.
    return Appended::NEEDS_REWRITE;
  }
  bool ok = write_all(fd, bytes) && (!sync || ::fsync(fd) == 0);
  // Cuts a partial append away: if 20 of 50 bytes reached a 300-byte file, it goes back to 300.
  // Other writers must be kept out meanwhile, or their bytes would be cut too.
  if (!ok && ::ftruncate(fd, st.st_size) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (!ok && created) ::unlink(target.c_str());
  if (ok && created) sync_directory(target.parent_path());
  return ok ? Appended::OK : Appended::FAILED;
}

std::optional<std::string> read_bytes(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = ::read(fd, buffer, sizeof buffer)) != 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;  // a directory, say: found but not readable
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  // An empty file gives an empty string; only a failed open or read gives nothing.
  if (n < 0) return std::nullopt;
  return bytes;
}

void sync_file(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

std::optional<TextLines> TextLines::open(const fs::path& path) {
  return open_at(AT_FDCWD, path.c_str());
}

std::optional<TextLines> TextLines::open_at(int dir_fd, const char* name) {
  // A read for scoring leaves the access times alone where the system lets it (the file's owner).
  int fd = ::openat(dir_fd, name, O_RDONLY | O_CLOEXEC | O_NOATIME);
  // The system refuses O_NOATIME with EPERM to those who do not own the file.
  if (fd < 0 && errno == EPERM) fd = ::openat(dir_fd, name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  char buffer[4096];
  bool failed = false;
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    failed = n < 0;
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
    // A regular file gives less than was asked only at its end: no second call for a small file.
    if (static_cast<std::size_t>(n) < sizeof buffer) break;
  }
  ::close(fd);
  if (failed) return std::nullopt;  // a directory, say: found but not readable
  return decode(bytes);
}

// DOS text rules: the bytes "A", CR, LF, "B", 0x1a, "C" become "A", LF, "B". A CR without an LF
// after it is kept.
TextLines TextLines::decode(std::string_view bytes) {
  TextLines lines;
  lines.text_.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\x1a') break;
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;  // CR LF: the LF stays
    lines.text_ += c;
  }
  return lines;
}

// The text "A", LF, "B" gives "A" with its LF, then "B" without one, then nothing.
std::optional<std::string> TextLines::read_line() {
  if (at_ >= text_.size()) return std::nullopt;
  const std::size_t end = text_.find('\n', at_);
  const std::size_t next = end == std::string::npos ? text_.size() : end + 1;
  std::string line = text_.substr(at_, next - at_);
  at_ = next;
  return line;
}

std::string player_file_name(unsigned number) { return std::to_string(number) + ".usr"; }

void PlayerFiles::build_index() {
  // Set before the listing, so a directory that cannot be read is not listed again at each miss.
  indexed_ = true;
  std::error_code ec;
  for (fs::directory_iterator it(dir_.empty() ? fs::path(".") : dir_, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() < 4 || strcasecmp(name.c_str() + name.size() - 4, ".usr") != 0) continue;
    // Lower-case names are found by their exact spelling; only the others need the index, which
    // so stays empty in a pool of the door's own files, however many players it has.
    const std::string key = lower(name);
    if (key == name) continue;
    // 3.USR and 3.Usr share the key 3.usr; 3.USR is kept, as capitals sort first.
    auto [slot, inserted] = index_.try_emplace(key, name);
    // The same rule as every other lookup: of several spellings the smallest name wins.
    if (!inserted && name < slot->second) slot->second = name;
  }
}

std::optional<fs::path> PlayerFiles::find(unsigned number) {
  const std::string name = player_file_name(number);
  struct stat st {};
  // lstat does not follow links, so a dangling one is found here and comes out of open as
  // UNREADABLE.
  if (::lstat((dir_ / name).c_str(), &st) == 0) return dir_ / name;
  if (!indexed_) build_index();
  const auto it = index_.find(name);
  if (it == index_.end()) return std::nullopt;
  return dir_ / it->second;
}

PlayerFiles::PlayerFiles(fs::path dir) : dir_(std::move(dir)) {
  // If this fails, opens relative to it fail as well and PlayerFiles::open falls back to full
  // paths.
  dir_fd_ = ::open(dir_.empty() ? "." : dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

PlayerFiles::~PlayerFiles() {
  if (dir_fd_ >= 0) ::close(dir_fd_);
}

// MISSING and UNREADABLE must stay apart: a scan by number ends at the first missing file, while
// an unreadable one is a file error.
PlayerFiles::Opened PlayerFiles::open(unsigned number) {
  const std::string name = player_file_name(number);
  if (auto file = TextLines::open_at(dir_fd_, name.c_str())) return {Found::OPEN, std::move(file)};
  const auto path = find(number);
  if (!path) return {};
  if (auto file = TextLines::open(*path)) return {Found::OPEN, std::move(file)};
  return {Found::UNREADABLE, std::nullopt};
}

void set_write_function_for_test(WriteFunction write) { write_function() = std::move(write); }

}  // namespace qpool::pool_io

namespace qpool {

// Does not create the file, which must exist already. Its size now is where a failed first append
// is cut back to.
bool AppendFile::open(const std::filesystem::path& path) {
  close();
  fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  struct stat st {};
  if (fd_ >= 0 && ::fstat(fd_, &st) == 0) {
    size_ = st.st_size;
    return true;
  }
  close();
  return false;
}

bool AppendFile::append(std::string_view bytes) {
  if (fd_ < 0) return false;
  if (pool_io::write_all(fd_, bytes)) {
    size_ += static_cast<off_t>(bytes.size());
    return true;
  }
  // size_ is the length after the last whole append. If the file cannot be cut back to it, closing
  // makes later appends fail rather than follow a broken record.
  if (::ftruncate(fd_, size_) != 0) close();
  return false;
}

// Appends are not flushed one by one; this flush covers the whole run. Calling it again does
// nothing.
void AppendFile::close() {
  if (fd_ < 0) return;
  ::fsync(fd_);
  ::close(fd_);
  fd_ = -1;
}

}  // namespace qpool
