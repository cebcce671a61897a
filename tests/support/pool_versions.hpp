#pragma once
// What a pool's folder may hold after the door was cut off in the middle of its work: every file
// as one of the versions a clean run leaves (before it, after it, or a step between), never part
// of one, and the pool's own checker content with it. Also runs many such calls side by side.
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <filesystem>

namespace qpool::test {

// A folder's files by name, with their bytes.
using FolderFiles = std::map<std::string, std::string>;

// The files a cut-off run may leave that are no version of a pool file: the locks, a save's
// temporary file (qpool-XXXXXX.tmp) and the update's journal.
bool is_working_file(const std::string& name);
// The temporary files of saves in a snapshot.
std::vector<std::string> temporary_files(const FolderFiles& files);

// Passes when every pool file of `now` is byte for byte the same file in one of `versions`, or
// is missing where one of them lacks it; working files are not looked at.
::testing::AssertionResult each_file_is_a_version(const FolderFiles& now,
                                                  const std::vector<FolderFiles>& versions);

// Passes when `qpoolctl check` finds nothing wrong with the pool in `dir`.
::testing::AssertionResult pool_checks_clean(const std::filesystem::path& dir);

// The seed of a run of random moments: QPOOL_SEED when it is set (to repeat a run that failed),
// else a fresh one.
std::uint64_t random_seed();

// Runs job(0) .. job(count - 1) on `workers` threads side by side, each index once.
void run_side_by_side(int count, int workers, const std::function<void(int)>& job);

}  // namespace qpool::test
