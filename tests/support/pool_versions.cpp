/*
 * Checks a pool folder after doors have run on it, and supplies the seed and threads for such
 * runs. A folder passes each_file_is_a_version when every file, taken singly, matches one of the
 * given versions, so different files may match different versions. The door's own working files
 * are left out of that comparison.
 */
#include "support/pool_versions.hpp"

#include <stdio.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>

namespace qpool::test {

bool is_working_file(const std::string& name) {
  if (name == "qpool.lck" || name == "qpool.run" || name == "qpool.jnl") return true;
  return name.starts_with("qpool-") && name.ends_with(".tmp");
}

std::vector<std::string> temporary_files(const FolderFiles& files) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : files) {
    if (name.starts_with("qpool-") && name.ends_with(".tmp")) names.push_back(name);
  }
  return names;
}

namespace {

// True when `name` stands in `version` as `now` has it (`now` null: the file is missing).
bool stands_as(const FolderFiles& version, const std::string& name, const std::string* now) {
  const auto file = version.find(name);
  if (now == nullptr) return file == version.end();
  return file != version.end() && file->second == *now;
}

bool is_some_version(const std::vector<FolderFiles>& versions, const std::string& name,
                     const std::string* now) {
  return std::any_of(versions.begin(), versions.end(),
                     [&](const FolderFiles& version) { return stands_as(version, name, now); });
}

}  // namespace

::testing::AssertionResult each_file_is_a_version(const FolderFiles& now,
                                                  const std::vector<FolderFiles>& versions) {
  // Names come from the folder and from all versions, so both a vanished file and an unexpected
  // new one are looked at.
  std::vector<std::string> names;
  for (const auto& [name, bytes] : now) names.push_back(name);
  for (const FolderFiles& version : versions) {
    for (const auto& [name, bytes] : version) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  for (const std::string& name : names) {
    if (is_working_file(name)) continue;
    const auto file = now.find(name);
    // Null means missing, which differs from present but empty; a missing file passes only if some
    // version lacks it too.
    const std::string* bytes = file == now.end() ? nullptr : &file->second;
    if (is_some_version(versions, name, bytes)) continue;
    return ::testing::AssertionFailure()
           << name << (bytes ? " is no version of itself; it holds:\n" + *bytes : " is missing");
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult pool_checks_clean(const std::filesystem::path& dir) {
  const std::string command = std::string(QPOOLCTL_BINARY) + " check '" + dir.string() + "' 2>&1";
  FILE* out = ::popen(command.c_str(), "r");
  if (out == nullptr) return ::testing::AssertionFailure() << "qpoolctl could not be run";
  std::string said;
  char buffer[512];
  // Reads to the end before pclose, since the command could otherwise block on a full pipe or die
  // writing to a closed one.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;) said.append(buffer, n);
  const int status = ::pclose(out);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "qpoolctl check: " << said;
}

// Setting QPOOL_SEED to a decimal number repeats a run with that seed; text that isn't a number
// gives 0.
std::uint64_t random_seed() {
  if (const char* given = std::getenv("QPOOL_SEED")) return std::strtoull(given, nullptr, 10);
  return std::random_device{}();
}

void run_side_by_side(int count, int workers, const std::function<void(int)>& job) {
  std::atomic<int> next{0};
  std::vector<std::thread> threads;
  for (int w = 0; w < workers; ++w) {
    threads.emplace_back([&] {
      // The atomic increment hands each index to exactly one worker. With 3 jobs and 2 workers,
      // whoever finishes first takes index 2, and both stop on drawing 3 or more.
      for (int i = next++; i < count; i = next++) job(i);
    });
  }
  // The threads hold references to next and job, so they must all end before this returns.
  for (std::thread& t : threads) t.join();
}

}  // namespace qpool::test
