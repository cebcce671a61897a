// SIGTERM (a BBS shutting down) on a node without a sysop's terminal: the real door ends the call
// as the sysop's F8 does, with the sysop's closing message, also when it is in the middle of
// something that reads no key (the Ctrl-Break that follows then takes the F8).
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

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

// The title screen is a pause of seconds that reads no key, so the F8 waits unread and a
// Ctrl-Break follows it: the call ends as the F8 ends it, with the sysop's closing message, and
// at once, without sitting out the pause; on the FOSSIL line and on our UART's alike.
struct PauseLine {
  const char* name;
  std::vector<std::string> args;
  CallerLine line;
};
void PrintTo(const PauseLine& line, std::ostream* out) { *out << line.name; }

class SigtermDuringAPause : public Sigterm, public ::testing::WithParamInterface<PauseLine> {};

TEST_P(SigtermDuringAPause, EndsTheCallWithTheSysopsMessageWithin4s) {
  LineRun run({.dir = dir_.path, .args = GetParam().args, .env = {}, .line = GetParam().line});
  ASSERT_TRUE(run.wait_for("p r e s e n t s", 30s)) << run.screen().text() << run.errors();
  const auto start = std::chrono::steady_clock::now();
  run.send_signal(SIGTERM);
  const PtyExit end = run.wait_exit(15s);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
  EXPECT_TRUE(end.exited) << "signal " << end.signal;
  EXPECT_EQ(end.code, 1) << run.errors();
  EXPECT_NE(run.output().find(std::string("\r\n\a") + std::string(kSysopClose)), std::string::npos)
      << run.output();
  EXPECT_EQ(run.output().find(kNormalClose), std::string::npos);
  EXPECT_FALSE(run.screen().shows("M A I N     M E N U")) << run.screen().text();
}

INSTANTIATE_TEST_SUITE_P(Lines, SigtermDuringAPause,
                         ::testing::Values(PauseLine{"FossilOnASocket",
                                                     {"DOOR.SYS", "PORT:F:1"},
                                                     CallerLine::SOCKET_ON_STDIO},
                                           PauseLine{
                                               "UartOnAPty", {"DOOR.SYS"}, CallerLine::PTY_DEVICE}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qpool::test
