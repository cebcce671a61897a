#pragma once
// The real qpoolctl, run as a sysop runs it from a shell in some folder.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/temp_dir.hpp"

namespace qpool::test {

struct ToolRun {
  int code = -1;
  std::string out, err;
};

// The real qpoolctl with `args`, in the folder `cwd`.
inline ToolRun run_qpoolctl_in(const std::filesystem::path& cwd, const std::string& args) {
  TempDir out;
  const std::string command = "cd '" + cwd.string() + "' && '" + QPOOLCTL_BINARY + "' " + args +
                              " >'" + (out / "out").string() + "' 2>'" + (out / "err").string() +
                              "'";
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status)) << command;
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out.read("out"), out.read("err")};
}

}  // namespace qpool::test
