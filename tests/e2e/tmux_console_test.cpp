// The real door run as a local call in a window of tmux: the sysop's keys as tmux sends them and
// the status bar on the window's last two rows. Skipped where tmux is not installed.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "support/demo_call.hpp"
#include "support/tmux_session.hpp"

namespace qpool::test {
namespace {

using namespace std::chrono_literals;

class DoorInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  }
  // A local call of the demo pool's player, at the main menu.
  ::testing::AssertionResult at_main_menu() {
    session_.emplace(pool_.path(), QPOOL_BINARY, std::vector<std::string>{"DOOR.SYS"});
    if (session_->wait_for("M A I N     M E N U", 30s)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no main menu:\n" << window();
  }
  std::string window() const {
    std::string all;
    for (const std::string& row : session_->rows()) all += row + "\n";
    return all;
  }

  DemoPool pool_{"COM0:"};
  std::optional<TmuxSession> session_;
};

// Alt-H turns the bar's pages: the help page names the sysop's keys, the next one the port's
// state (none on a local call), the one after is the main page again. The node number leads
// each page.
TEST_F(DoorInTmux, AltHShowsTheHelpPageThenThePortPageThenTheMainPage) {
  ASSERT_TRUE(at_main_menu());
  session_->send_keys("M-h");
  ASSERT_TRUE(session_->wait_for("F10=Chat", 10s)) << window();
  EXPECT_EQ(session_->row(24), "1  Alt ->  N=Next X=DOS H=Com port status");
  EXPECT_EQ(session_->row(25),
            "   F3=Print F4=Page F5=Shell F7=CallAlarm F8=Exit Door F9=Screen F10=Chat");
  session_->send_keys("M-h");
  ASSERT_TRUE(session_->wait_for("Uart   : N/A", 10s)) << window();
  EXPECT_EQ(session_->row(24).substr(0, 12), "1  DTE Baud:");
  session_->send_keys("M-h");
  ASSERT_TRUE(session_->wait_for("ALT-H=Help", 10s)) << window();
  EXPECT_NE(session_->row(24).find("DANA WHITLOCK"), std::string::npos) << window();
}

// F8 ends the call: the sysop's closing message, and the code of an ended call.
TEST_F(DoorInTmux, F8EndsTheCallWithTheSysopsClosingMessage) {
  ASSERT_TRUE(at_main_menu());
  session_->send_keys("F8");
  const std::optional<int> code = session_->wait_exit(15s);
  ASSERT_TRUE(code.has_value()) << "still running after F8:\n" << window();
  EXPECT_EQ(*code, 1);
  EXPECT_NE(session_->log().find("Sysop has requested your return to the board..."),
            std::string::npos);
}

}  // namespace
}  // namespace qpool::test
