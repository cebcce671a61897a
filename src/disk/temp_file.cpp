/*
 * Makes new files under random names and clears away those whose writer is gone. The flock tells
 * the two apart: it lives as long as the descriptor in the returned TempFile, and the sweep
 * deletes a file only after getting that lock itself. Names are built and recognised from the same
 * prefix, letters and suffix, so changing one of these also changes which files the sweep may
 * delete.
 */
#include "disk/temp_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <random>
#include <string>

#include "disk/file_ops.hpp"

namespace qpool::disk {

namespace {

constexpr std::string_view kPrefix = "qpool-";
constexpr std::string_view kSuffix = ".tmp";
constexpr std::size_t kRandomLetters = 6;
// Only names already taken use up tries; another error ends the search at once.
constexpr int kTries = 100;
constexpr std::string_view kLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::string random_name() {
  // Seeded afresh for each name: processes forked from one parent never share a sequence.
  std::mt19937_64 random{(std::uint64_t{std::random_device{}()} << 32) ^ std::random_device{}()};
  std::string name(kPrefix);
  for (std::size_t i = 0; i < kRandomLetters; ++i) name += kLetters[random() % kLetters.size()];
  return name += kSuffix;
}

// opendir fails on an empty path, so the current directory has to be spelled out here.
const char* dir_name(const std::filesystem::path& dir) { return dir.empty() ? "." : dir.c_str(); }

}  // namespace

bool is_temp_file_name(std::string_view name) {
  // 6 + 6 + 4 = 16 characters; the exact length also keeps the prefix and the suffix from
  // overlapping.
  if (name.size() != kPrefix.size() + kRandomLetters + kSuffix.size()) return false;
  if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) return false;
  const std::string_view letters = name.substr(kPrefix.size(), kRandomLetters);
  return letters.find_first_not_of(kLetters) == std::string_view::npos;
}

std::optional<TempFile> create_temp_file(const std::filesystem::path& dir) {
  for (int attempt = 0; attempt < kTries; ++attempt) {
    const std::string name = random_name();
    const std::filesystem::path path = dir / name;
    UniqueFd fd(ops::open_at(AT_FDCWD, path.c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!fd && errno == EEXIST) continue;
    if (!fd) return std::nullopt;
    // Locked at once, so that a sweep by another process never takes a file being written.
    ::flock(fd.get(), LOCK_EX | LOCK_NB);
    return TempFile{std::move(fd), path};
  }
  return std::nullopt;
}

void remove_leftover_temp_files(const std::filesystem::path& dir) {
  DIR* listing = ::opendir(dir_name(dir));
  if (listing == nullptr) return;
  const int dir_fd = ::dirfd(listing);
  while (const dirent* entry = ::readdir(listing)) {
    if (!is_temp_file_name(entry->d_name)) continue;
    // O_NONBLOCK keeps a FIFO of such a name from stalling the sweep; O_NOFOLLOW makes a link fail
    // to open, so it stays.
    const UniqueFd fd(
        ::openat(dir_fd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) ::unlinkat(dir_fd, entry->d_name, 0);
  }
  ::closedir(listing);
}

}  // namespace qpool::disk
