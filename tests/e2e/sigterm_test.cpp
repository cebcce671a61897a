// SIGTERM (a BBS shutting down) on a node without a sysop's terminal: the real door ends the call
// as the sysop's F8 does, with the sysop's closing message, or as Ctrl-Break does when it is in
// the middle of something that reads no key.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>

#include "support/drop_file_text.hpp"
#include "support/line_run.hpp"
#include "support/temp_dir.hpp"

namespace qpool::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr std::string_view kSysopClose = "Sysop has requested your return to the board...";
constexpr std::string_view kNormalClose = "Returning to system, Please wait...";

class Sigterm : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy(fs::path(QPOOL_SOURCE_DIR) / "examples/demo-pool", dir_.path);
    dir_.write("DOOR.SYS", DoorSys::remote("COM1:", "DANA WHITLOCK").text());
  }
  LineOptions options() const {
    return {.dir = dir_.path, .args = {"DOOR.SYS", "PORT:F:1"}, .env = {}};
  }

  TempDir dir_;
};

TEST_F(Sigterm, AtAPromptItIsTheSysopsF8) {
  LineRun run(options());
  ASSERT_TRUE(run.wait_for("M A I N     M E N U", 30s)) << run.screen().text() << run.errors();
  const auto start = std::chrono::steady_clock::now();
  run.send_signal(SIGTERM);
  ASSERT_TRUE(run.wait_for(kSysopClose, 5s)) << run.output();
  const PtyExit end = run.wait_exit(10s);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_TRUE(end.exited) << "signal " << end.signal;
  EXPECT_EQ(end.code, 1) << run.errors();
  EXPECT_EQ(run.output().find(kNormalClose), std::string::npos);
}

// The title screen is a pause of seconds that reads no key: the F8 is not left waiting there. The
// closing message is the sysop's when the door happens to read the F8 on its way out.
TEST_F(Sigterm, DuringAPauseTheCallIsBrokenOffAsByCtrlBreak) {
  LineRun run(options());
  ASSERT_TRUE(run.wait_for("p r e s e n t s", 30s)) << run.screen().text() << run.errors();
  const auto start = std::chrono::steady_clock::now();
  run.send_signal(SIGTERM);
  const PtyExit end = run.wait_exit(15s);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 8s);
  EXPECT_TRUE(end.exited) << "signal " << end.signal;
  EXPECT_EQ(end.code, 1) << run.errors();
  const bool closed = run.output().find(kNormalClose) != std::string::npos ||
                      run.output().find(kSysopClose) != std::string::npos;
  EXPECT_TRUE(closed) << run.output();
  EXPECT_FALSE(run.screen().shows("M A I N     M E N U")) << run.screen().text();
}

}  // namespace
}  // namespace qpool::test
