// The real door told to serve its caller on standard input and output (PORT:F:1) by a BBS that
// left standard input at /dev/null: the line gives end of file at once. The call ends as a lost
// carrier, and standard error says, in one line, that the line gave end of file.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/demo_call.hpp"
#include "support/pty_run.hpp"
#include "support/temp_dir.hpp"

namespace qpool::test {
namespace {

using namespace std::chrono_literals;

struct Ended {
  bool exited = false;
  int code = -1;
  std::string errors;
};

// Runs the door in `dir` with standard input and output at /dev/null, standard error to a file,
// no controlling terminal; kills it after `timeout`.
Ended run_on_dev_null(const std::filesystem::path& dir, std::chrono::seconds timeout) {
  TempDir out;
  const std::string errors = (out.path / "errors").string();
  std::vector<std::string> args = {QPOOL_BINARY, "DOOR.SYS", "PORT:F:1"};
  std::vector<char*> argv = exec_pointers(args);
  const std::string folder = dir.string();
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    const int null = ::open("/dev/null", O_RDWR);
    const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    if (chdir(folder.c_str()) == 0) execv(argv[0], argv.data());
    _exit(127);
  }
  Ended end;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(20ms);
  }
  end.exited = WIFEXITED(status);
  end.code = end.exited ? WEXITSTATUS(status) : -1;
  end.errors = out.read("errors");
  return end;
}

TEST(StandardInputAtEndOfFile, EndsTheCallAndSaysSoInOneLine) {
  DemoPool pool("COM1:");
  const auto before = pool.files();
  const Ended end = run_on_dev_null(pool.path(), 30s);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.code, 1) << end.errors;
  EXPECT_EQ(end.errors, "qpool: the caller's line (standard input) gave end of file\n");
  EXPECT_EQ(changed_files(before, pool.files()), "");
}

}  // namespace
}  // namespace qpool::test
