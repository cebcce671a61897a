// The real door serving a caller on standard input and output through its FOSSIL driver (a BBS
// that redirects the door's standard I/O to the caller's socket), on the bundled demo pool.
#include <gtest/gtest.h>

#include <signal.h>
#include <filesystem>

#include <chrono>
#include <map>

#include "support/drop_file_text.hpp"
#include "support/line_run.hpp"
#include "support/temp_dir.hpp"

namespace qpool::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class FossilLine : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy(fs::path(QPOOL_SOURCE_DIR) / "examples/demo-pool", dir_.path);
    // A remote caller: the drop file names a COM port, the option puts it on FOSSIL port 0.
    dir_.write("DOOR.SYS", DoorSys::remote("COM1:", "DANA WHITLOCK").text());
  }
  // Every file of the pool's folder with its bytes.
  std::map<std::string, std::string> files() const {
    std::map<std::string, std::string> all;
    for (const auto& entry : fs::directory_iterator(dir_.path)) {
      all[entry.path().filename().string()] = dir_.read(entry.path().filename());
    }
    return all;
  }

  TempDir dir_;
};

TEST_F(FossilLine, ACallerOnStandardIoPlaysMakeSelectionsToTheFarewell) {
  LineRun run({.dir = dir_.path, .args = {"DOOR.SYS", "PORT:F:1"}, .env = {}});
  ASSERT_TRUE(run.wait_for("M A I N     M E N U", 30s)) << run.screen().text() << run.errors();
  run.type("M");
  ASSERT_TRUE(run.wait_for("(1,2,T,Q)")) << run.screen().text();
  run.type("1T22");
  ASSERT_TRUE(run.wait_for("IS THE INFORMATION CORRECT?")) << run.screen().text();
  run.type("Y");
  ASSERT_TRUE(run.wait_for("M A I N     M E N U")) << run.screen().text();
  run.type("Q");
  ASSERT_TRUE(run.wait_for("P I C K M A S T E R")) << run.screen().text();
  run.type(" ");
  ASSERT_TRUE(run.wait_for("Thanks for playing")) << run.screen().text();
  const PtyExit end = run.wait_exit();
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.code, 0) << run.errors();
  EXPECT_NE(run.output().find("Returning to system, Please wait..."), std::string::npos);
}

// The caller leaves in the middle of make selections, by hanging up or by the BBS's signals: the
// door ends as for a lost carrier or a sysop's end, with code 1, and saves nothing of the call.
TEST_F(FossilLine, ACallerWhoGoesMidScreenEndsTheDoorWithNothingSaved) {
  const std::pair<const char*, int> ways[] = {
      {"hang-up", 0}, {"SIGHUP", SIGHUP}, {"SIGTERM", SIGTERM}};
  for (const auto& [way, sig] : ways) {
    SCOPED_TRACE(way);
    const auto before = files();
    LineRun run({.dir = dir_.path, .args = {"DOOR.SYS", "PORT:F:1"}, .env = {}});
    ASSERT_TRUE(run.wait_for("M A I N     M E N U", 30s)) << run.screen().text();
    run.type("M");
    ASSERT_TRUE(run.wait_for("(1,2,T,Q)")) << run.screen().text();
    run.type("12");
    const auto start = std::chrono::steady_clock::now();
    if (sig == 0) {
      run.hang_up();
    } else {
      run.send_signal(sig);
    }
    const PtyExit end = run.wait_exit(20s);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(end.exited) << "signal " << end.signal;
    EXPECT_EQ(end.code, 1) << run.errors();
    EXPECT_LT(took, 12s);
    EXPECT_EQ(files(), before);  // nothing saved, nothing left behind
  }
}

TEST_F(FossilLine, AFossilPortWhoseDeviceCannotBeOpenedSaysWhichAndEnds) {
  LineRun run(
      {.dir = dir_.path, .args = {"DOOR.SYS", "PORT:F:2"}, .env = {"QPOOL_COM2=/nonexistent/tty"}});
  const PtyExit end = run.wait_exit();
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.code, 1);
  EXPECT_NE(run.errors().find("/nonexistent/tty: No such file or directory"), std::string::npos)
      << run.errors();
}

}  // namespace
}  // namespace qpool::test
