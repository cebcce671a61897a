// The sysop's terminal is given back on every way out of the process, by the one signal handler
// of the process, whichever module put its needs in first: each case runs in a child process on a
// pseudo-terminal of the test's, the child's modes changed as a full-screen program changes them.
#include "host/terminal_restore.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "host/process_signals.hpp"
#include "host/signals.hpp"
#include "support/child_wait.hpp"
#include "support/pty_run.hpp"

namespace qpool::host {
namespace {

constexpr std::string_view kLeave = "<left full screen>";

class TerminalRestoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    tcgetattr(slave_, &before_);
  }
  void TearDown() override {
    ::close(master_);
    ::close(slave_);
  }

  // Runs `body` in a child that has armed a restore of the pty with its modes made raw; the
  // child's wait status.
  int run_child(const std::function<void(TerminalRestore&)>& body) {
    const pid_t pid = fork();
    if (pid == 0) {
      const rlimit no_core{0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      TerminalRestore restore;
      termios raw = before_;
      cfmakeraw(&raw);
      tcsetattr(slave_, TCSANOW, &raw);
      body(restore);
      _exit(0);
    }
    // A child that hangs is killed: its status is then SIGKILL's, which no test expects.
    return test::wait_status_within(pid, std::chrono::seconds(10)).value_or(SIGKILL);
  }
  void arm(TerminalRestore& restore) { restore.arm(slave_, before_, kLeave); }

  ::testing::AssertionResult given_back() {
    termios after{};
    tcgetattr(slave_, &after);
    if (!test::same_modes(before_, after)) {
      return ::testing::AssertionFailure() << "modes " << test::describe_modes(after);
    }
    std::string written;
    char buffer[256];
    for (pollfd p{master_, POLLIN, 0}; ::poll(&p, 1, 100) == 1;) {
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      written.append(buffer, static_cast<std::size_t>(n));
    }
    if (written.find(kLeave) == std::string::npos) {
      return ::testing::AssertionFailure() << "wrote \"" << written << "\"";
    }
    return ::testing::AssertionSuccess();
  }

  int master_ = -1;
  int slave_ = -1;
  termios before_{};
};

struct Ending {
  const char* name;
  int sig;  // 0: exit()
};

class ProcessEndings : public TerminalRestoreTest, public ::testing::WithParamInterface<Ending> {};

// Each way out ends the process as it ends without a terminal to give back (a sanitizer's own
// handler of SIGSEGV, where there is one, included), and gives the terminal back first.
TEST_P(ProcessEndings, GiveTheTerminalBackAndTakeTheirCourse) {
  const int sig = GetParam().sig;
  const auto end = [sig] {
    if (sig == 0) std::exit(3);
    raise(sig);
    _exit(0);
  };
  const int without = run_child([&](TerminalRestore&) { end(); });
  given_back();  // what the child without a restore left: nothing, the modes as it set them
  tcsetattr(slave_, TCSANOW, &before_);
  const int status = run_child([&](TerminalRestore& restore) {
    arm(restore);
    end();
  });
  EXPECT_EQ(status, without);
  EXPECT_NE(status, 0);
  EXPECT_TRUE(given_back());
}

INSTANTIATE_TEST_SUITE_P(Ways, ProcessEndings,
                         ::testing::Values(Ending{"Exit", 0}, Ending{"Sigterm", SIGTERM},
                                           Ending{"Sighup", SIGHUP}, Ending{"Sigquit", SIGQUIT},
                                           Ending{"Sigabrt", SIGABRT}, Ending{"Sigsegv", SIGSEGV}),
                         [](const auto& info) { return std::string(info.param.name); });

// The call's signals are noted while the host watches them, whether the terminal was armed before
// or after; once the watch ends, SIGTERM ends the process and the terminal is given back.
TEST_F(TerminalRestoreTest, TheOrderTheModulesStartInChangesNothing) {
  for (const bool terminal_first : {true, false}) {
    const int status = run_child([&](TerminalRestore& restore) {
      if (terminal_first) arm(restore);
      SignalWatch::install();
      if (!terminal_first) arm(restore);
      raise(SIGTERM);
      if (SignalWatch::take() != CallSignal::SHUTDOWN) _exit(10);
      SignalWatch::remove();
      raise(SIGTERM);
      _exit(11);
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << terminal_first << " " << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_TRUE(given_back()) << terminal_first;
  }
}

TEST_F(TerminalRestoreTest, ADisarmedRestoreLeavesTheTerminalAndTheSignalsAlone) {
  const int status = run_child([&](TerminalRestore& restore) {
    arm(restore);
    restore.disarm();
    struct sigaction now {};
    sigaction(SIGQUIT, nullptr, &now);
    _exit(now.sa_handler == SIG_DFL ? 0 : 12);
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(given_back());
}

TEST_F(TerminalRestoreTest, ASignalIgnoredAtStartStaysIgnored) {
  const int status = run_child([&](TerminalRestore& restore) {
    signal(SIGHUP, SIG_IGN);
    arm(restore);
    raise(SIGHUP);
    _exit(4);
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 4);
}

TEST_F(TerminalRestoreTest, AProgramAboutToBeExecutedGetsTheDispositionsTheProcessStartedWith) {
  const int status = run_child([&](TerminalRestore& restore) {
    arm(restore);
    SignalWatch::install();
    ProcessSignals::put_back_for_exec();
    struct sigaction term {};
    struct sigaction pipe {};
    sigaction(SIGTERM, nullptr, &term);
    sigaction(SIGPIPE, nullptr, &pipe);
    _exit(term.sa_handler == SIG_DFL && pipe.sa_handler == SIG_DFL ? 0 : 13);
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace qpool::host
