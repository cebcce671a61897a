// Any bytes as a pool's folder, checked by qpoolctl check: the input's parts, split at "@@", are
// POOL.CFG, a schedule (1.DAT), the first player file, WIN.FIL and TOP_PICK.FIL in a scratch
// folder. The check writes nothing there, gives the same findings twice, names only files of the
// folder, and shows no byte of a file to the sysop's terminal that the terminal would act on.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.hpp"
#include "tools/check.hpp"

namespace {

namespace fs = std::filesystem;
using qpool::fuzz::check;
using qpool::tools::Finding;

// Each file's name, size and time of change: what the check must leave as it is.
std::map<std::string, std::string> state_of(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    struct stat st {};
    check(::lstat(entry.path().c_str(), &st) == 0);
    files[entry.path().filename().string()] =
        std::to_string(st.st_size) + "/" + std::to_string(st.st_mtim.tv_sec) + "." +
        std::to_string(st.st_mtim.tv_nsec) + "/" + std::to_string(st.st_mode);
  }
  return files;
}

void check_shown(const std::string& text) {
  for (char c : text) {
    const auto byte = static_cast<std::uint8_t>(c);
    check(byte >= 0x20 && byte < 0x7F);
  }
}

// A file the pool would have that is missing, such as a period's schedule.
bool names_pool_file(const std::string& name) {
  static const std::regex pool_file("[0-9]+\\.(DAT|usr)|POOL\\.CFG|WIN\\.FIL|TOP_PICK\\.FIL",
                                    std::regex::icase);
  return std::regex_match(name, pool_file);
}

bool same(const std::vector<Finding>& a, const std::vector<Finding>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].file != b[i].file || a[i].line != b[i].line || a[i].message != b[i].message) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts =
      qpool::fuzz::parts_of(std::string_view(reinterpret_cast<const char*>(data), size), "@@", 5);
  qpool::fuzz::ScratchDir scratch;
  const fs::path dir = scratch.path / "pool";
  fs::create_directory(dir);
  qpool::fuzz::write_file(dir / "POOL.CFG", parts[0]);
  qpool::fuzz::write_file(dir / "1.DAT", parts[1]);
  qpool::fuzz::write_file(dir / "0.usr", parts[2]);
  qpool::fuzz::write_file(dir / "WIN.FIL", parts[3]);
  qpool::fuzz::write_file(dir / "TOP_PICK.FIL", parts[4]);
  const auto before = state_of(dir);
  const std::vector<Finding> findings = qpool::tools::check_pool(dir);
  check(state_of(dir) == before);
  check(state_of(scratch.path).size() == 1);
  check(same(findings, qpool::tools::check_pool(dir)));
  for (const Finding& finding : findings) {
    check(before.contains(finding.file) || names_pool_file(finding.file));
    check_shown(finding.message);
    check_shown(qpool::tools::finding_line(dir, finding));
  }
  return 0;
}
