// The programs the door's DOS runs on Linux: on the sysop's terminal, handed over as the sysop had
// it and taken back, with nothing of the door's but that terminal; and nothing at all on a node
// without a terminal.
#include "host/host_programs.hpp"

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "pc/video.hpp"
#include "support/pty_run.hpp"
#include "support/temp_dir.hpp"
#include "support/vterm_screen.hpp"

namespace qpool::host {
namespace {

namespace fs = std::filesystem;

// A pseudo-terminal stands in for the sysop's: the console under test works on the slave side,
// while the tests read the master side into an emulated screen and query the slave's modes
// directly.
class HostProgramsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    winsize size{25, 80, 0, 0};
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    // Non-blocking, so that the read loop in drain() ends with an error once nothing is left
    // instead of waiting for more.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    // Taken before the console exists, so these are the modes the sysop had and a program must get
    // back.
    tcgetattr(slave_, &before_);
    // The console gets a duplicate, which leaves slave_ for the fixture to query and close.
    console_ = std::make_unique<TerminalConsole>(clock_, dup(slave_), "xterm-256color");
    programs_ = std::make_unique<HostPrograms>(clock_, console_.get(), -1);
  }
  void TearDown() override {
    // The programs were given a bare pointer to the console, so they go first.
    programs_.reset();
    console_.reset();
    ::close(slave_);
    ::close(master_);
  }

  fs::path script(const std::string& name, const std::string& body) {
    const fs::path file = dir_.write(name, "#!/bin/sh\n" + body);
    fs::permissions(file, fs::perms::owner_all);
    return file;
  }
  // Brings screen_ up to date; needed before each look at it.
  void drain() {
    std::string bytes;
    char buffer[4096];
    for (ssize_t n; (n = ::read(master_, buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
    screen_.feed_utf8(bytes);
  }
  // Gives up after 400 rounds of up to 50 ms, about 20 seconds, so a stuck program fails the
  // checks that follow rather than hanging the test.
  void wait_for_end() {
    for (int i = 0; i < 400 && programs_->program_running(); ++i) {
      clock_.wait_until(clock_.now_ms() + 50);
    }
  }
  // True only when all three flags are clear.
  bool raw_again() {
    termios now{};
    tcgetattr(slave_, &now);
    return (now.c_lflag & (ISIG | ICANON | ECHO)) == 0;
  }

  test::TempDir dir_;
  HostClock clock_;
  int master_ = -1;
  int slave_ = -1;
  termios before_{};
  std::unique_ptr<TerminalConsole> console_;
  std::unique_ptr<HostPrograms> programs_;
  test::VtermScreen screen_{25, 80};
};

TEST(HostProgramsHeadless, ANodeWithoutATerminalRunsNothing) {
  test::TempDir dir;
  const fs::path marker = dir / "ran";
  const fs::path file = dir.write("shell.sh", "#!/bin/sh\ntouch " + marker.string() + "\n");
  fs::permissions(file, fs::perms::owner_all);
  HostClock clock;
  HostPrograms programs(clock, nullptr, -1);
  EXPECT_FALSE(programs.start_program(file.string(), ""));
  EXPECT_FALSE(programs.program_running());
  // Time for a script started by mistake to leave its marker; checked at once, the missing file
  // would prove little.
  usleep(200'000);
  EXPECT_FALSE(fs::exists(marker));
}

TEST(HostProgramsHeadless, TheEnvironmentIsTheProcesssOwn) {
  HostClock clock;
  HostPrograms programs(clock, nullptr, -1);
  // Set after the construction, so a copy of the environment taken there would not have it.
  setenv("QPOOL_PROGRAMS_TEST", "C:\\COMMAND.COM", 1);
  EXPECT_EQ(programs.environment("QPOOL_PROGRAMS_TEST"), "C:\\COMMAND.COM");
  unsetenv("QPOOL_PROGRAMS_TEST");
  EXPECT_FALSE(programs.environment("QPOOL_PROGRAMS_TEST"));
}

// The caller's line stands for every descriptor of the door's: open across exec on purpose, it
// must still not reach the program.
TEST_F(HostProgramsTest, TheProgramHasTheSysopsTerminalAndNothingElseOfTheDoors) {
  int line[2];
  ASSERT_EQ(pipe(line), 0);
  const std::string out = (dir_ / "seen").string();
  const std::string line_fd = "/proc/$$/fd/" + std::to_string(line[0]);
  // $$ stays the script's own process id even inside $(...), so the links read are the script's
  // descriptors, not those of readlink, whose output is a pipe. The result is renamed into place
  // only when complete.
  const fs::path file = script("shell.sh",
                               "fds=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2)\n"
                               "line=closed; [ -e " +
                                   line_fd +
                                   " ] && line=open\n"
                                   "printf '%s\\n' \"$# $0\" \"$fds\" $line > " +
                                   out +
                                   ".tmp\n"
                                   "mv " +
                                   out + ".tmp " + out + "\n");
  pc::Video video;
  video.set_cursor(3, 5);
  video.write_char_attr('Q', 0x07, 1);
  console_->render(video);
  drain();
  // Without this, finding the alternate screen gone during the program would show nothing.
  ASSERT_TRUE(screen_.alternate_screen());

  ASSERT_TRUE(programs_->start_program(file.string(), ""));
  EXPECT_TRUE(console_->lent());
  termios during{};
  tcgetattr(slave_, &during);
  EXPECT_TRUE(test::same_modes(before_, during)) << test::describe_modes(during);
  drain();
  EXPECT_FALSE(screen_.alternate_screen());
  wait_for_end();
  EXPECT_FALSE(programs_->running());
  ::close(line[0]);
  ::close(line[1]);

  const std::string tty = ttyname(slave_);
  // The leading 0 is $#: an empty argument string passes no argument at all.
  EXPECT_EQ(dir_.read("seen"),
            "0 " + file.string() + "\n" + tty + "\n" + tty + "\n" + tty + "\nclosed\n");
  EXPECT_FALSE(console_->lent());
  EXPECT_TRUE(raw_again());
  drain();
  EXPECT_TRUE(screen_.alternate_screen());
  // The video counts from 0 and the emulated screen from 1, so row 3, column 5 is cell 4, 6.
  EXPECT_EQ(screen_.cell(4, 6).text, "Q");  // the whole screen drawn again
}

TEST_F(HostProgramsTest, AProgramThatCannotBeExecutedLeavesTheTerminalTheDoors) {
  const fs::path plain = dir_.write("plain.txt", "not a program\n");
  // One file exists but is never made executable here, the other does not exist.
  for (const fs::path& name : {plain, dir_ / "missing.com"}) {
    SCOPED_TRACE(name.string());
    EXPECT_FALSE(programs_->start_program(name.string(), ""));
    EXPECT_FALSE(programs_->running());
    EXPECT_FALSE(console_->lent());
    EXPECT_TRUE(raw_again());
  }
}

}  // namespace
}  // namespace qpool::host
