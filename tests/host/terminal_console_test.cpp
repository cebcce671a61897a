// The sysop's terminal on a pseudo-terminal of the test: what it draws, the keys it takes, and
// the terminal it gives back.
#include "host/terminal_console.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "host/host_machine.hpp"
#include "pc/keyboard.hpp"
#include "support/pty_run.hpp"
#include "support/vterm_screen.hpp"

namespace qpool::host {
namespace {

class TerminalConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    winsize size{25, 80, 0, 0};
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    tcgetattr(slave_, &before_);
    console_ = std::make_unique<host::TerminalConsole>(clock_, dup(slave_), "xterm-256color");
  }
  // Starts the console again on a terminal of another kind.
  void reopen(const char* term_type) {
    console_.reset();
    drain();
    console_ = std::make_unique<host::TerminalConsole>(clock_, dup(slave_), term_type);
  }
  void TearDown() override {
    console_.reset();
    ::close(slave_);
    if (master_ >= 0) ::close(master_);
  }

  // Everything the console has written to the terminal so far, shown on the checking terminal.
  std::string drain() {
    std::string bytes;
    char buffer[4096];
    for (ssize_t n; (n = ::read(master_, buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
    screen_.feed_utf8(bytes);
    return bytes;
  }

  // Types on the terminal and lets the console's wait take the keys in.
  void type(std::string_view keys) {
    ASSERT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    for (int i = 0; i < 3; ++i) clock_.wait_until(clock_.now_ms() + 30);
  }

  std::vector<std::uint16_t> keys_taken() {
    pc::Keyboard keyboard;
    console_->pump(keyboard);
    std::vector<std::uint16_t> keys;
    while (keyboard.waiting()) keys.push_back(keyboard.read());
    return keys;
  }

  HostClock clock_;
  int master_ = -1;
  int slave_ = -1;
  termios before_{};
  std::unique_ptr<host::TerminalConsole> console_;
  test::VtermScreen screen_{25, 80};
};

struct KeyCase {
  const char* typed;
  std::vector<std::uint16_t> keys;
};

TEST_F(TerminalConsoleTest, OrdinaryKeysReachTheBiosBufferAsAPcKeyboardGivesThem) {
  const KeyCase cases[] = {
      {"a", {0x1E61}},
      {"Q", {0x1051}},
      {"\r", {0x1C0D}},
      {"\x7f", {0x0E08}},
      {"\x08", {0x0E08}},
      {"\x1b", {0x011B}},
      {"é", {0x0082}},       // a character of the code page arrives as its CP437 byte
      {"€", {}},             // one the code page lacks is dropped
      {"\x1bx", {0x2D00}},   // Alt-X
      {"\x1bOP", {0x3B00}},  // F1
      {"\x1b[A", {0x4800}},  // the cursor up key
      {"\x1b[1;5P", {}},     // a key the PC has not (Ctrl-F1 of xterm) gives nothing
      {"ok\r", {0x186F, 0x256B, 0x1C0D}},
  };
  for (const KeyCase& c : cases) {
    type(c.typed);
    EXPECT_EQ(keys_taken(), c.keys) << "typed \"" << c.typed << "\"";
  }
}

// The console learns each terminal's key strings from its terminfo entry, and puts the terminal
// in the keypad mode those strings are written for (where the terminal has one).
TEST_F(TerminalConsoleTest, TheSysopsKeysOfEachTerminalReachTheBiosBuffer) {
  struct TerminalKeys {
    const char* term;
    const char* keypad_mode;
    const char* typed;
    std::vector<std::uint16_t> keys;
  };
  const TerminalKeys cases[] = {
      {"xterm-256color",
       "\x1b[?1h\x1b=",
       "\x1b[19~\x1bh\x1b[21~\x1bOH",
       {0x4200, 0x2300, 0x4400, 0x4700}},
      {"linux", "", "\x1b[[E\x1b[19~\x1bn\x1b\t", {0x3F00, 0x4200, 0x3100, 0x0F00}},
      {"screen", "\x1b[?1h\x1b=", "\x1b[18~\x1bx\x1b[1~\x1bOA", {0x4100, 0x2D00, 0x4700, 0x4800}},
      {"tmux-256color", "\x1b[?1h\x1b=", "\x1b[20~\x1b[19~\x1b[4~", {0x4300, 0x4200, 0x4F00}},
      {"vt52", "\x1b=", "\033A\x1bP", {0x4800, 0x3B00}},
  };
  for (const TerminalKeys& c : cases) {
    reopen(c.term);
    EXPECT_NE(drain().find(c.keypad_mode), std::string::npos) << c.term;
    type(c.typed);
    EXPECT_EQ(keys_taken(), c.keys) << c.term;
  }
}

TEST_F(TerminalConsoleTest, CtrlCIsOneCtrlBreakAndNoKey) {
  type("\x03");
  EXPECT_TRUE(keys_taken().empty());
  EXPECT_TRUE(console_->take_break());
  EXPECT_FALSE(console_->take_break());
}

TEST_F(TerminalConsoleTest, KeysWaitWhileTheBiosBufferIsFull) {
  type("abcdefghijklmnopqrst");  // twenty keys; the buffer holds fifteen
  pc::Keyboard keyboard;
  console_->pump(keyboard);
  for (int i = 0; i < 5; ++i) keyboard.read();
  console_->pump(keyboard);
  std::string order;
  while (keyboard.waiting()) order += static_cast<char>(keyboard.read() & 0xFF);
  EXPECT_EQ(order, "fghijklmnopqrst");
}

TEST_F(TerminalConsoleTest, DrawsTheCellsWithTheirCharactersColoursAndCursor) {
  pc::Video video;
  video.set_cursor(2, 10);
  video.write_char_attr(0xC9, 0x1E, 1);  // ╔ yellow on blue
  video.set_cursor(2, 11);
  video.write_char_attr('A', 0xCF, 1);  // blinking white on red
  video.set_cursor(24, 79);
  video.write_char_attr(0xDB, 0x02, 1);  // the last cell of the screen
  video.set_cursor(5, 7);
  console_->render(video);
  drain();
  EXPECT_EQ(screen_.cell(3, 11).text, "╔");
  EXPECT_EQ(screen_.cell(3, 11).fg, 14);
  EXPECT_EQ(screen_.cell(3, 11).bg, 1);
  EXPECT_EQ(screen_.cell(3, 12).fg, 15);
  EXPECT_EQ(screen_.cell(3, 12).bg, 4);
  EXPECT_TRUE(screen_.cell(3, 12).blink);
  EXPECT_EQ(screen_.cell(25, 80).text, "█");
  EXPECT_EQ(screen_.cell(25, 80).fg, 2);
  EXPECT_EQ(screen_.cursor(), std::make_pair(6, 8));
}

TEST_F(TerminalConsoleTest, OnAnEightColourTerminalBrightColoursAreBold) {
  reopen("xterm");
  pc::Video video;
  video.write_char_attr('A', 0x1E, 1);  // yellow on blue
  video.set_cursor(0, 1);
  video.write_char_attr('B', 0x04, 1);  // red on black
  video.set_cursor(0, 2);
  video.write_char_attr('C', 0x70, 1);  // black on light grey
  console_->render(video);
  drain();
  const std::pair<int, int> expected[] = {{14, 1}, {4, 0}, {0, 7}};
  for (int col = 1; col <= 3; ++col) {
    EXPECT_EQ(screen_.cell(1, col).fg, expected[col - 1].first) << col;
    EXPECT_EQ(screen_.cell(1, col).bg, expected[col - 1].second) << col;
  }
}

TEST_F(TerminalConsoleTest, RedrawsOnlyWhatChanged) {
  pc::Video video;
  for (int row = 0; row < pc::Video::kRows; ++row) {
    video.set_cursor(row, 0);
    video.write_char_attr('x', 0x07, pc::Video::kCols);
  }
  console_->render(video);
  const std::size_t whole = drain().size();
  video.set_cursor(12, 40);
  video.write_char_attr('y', 0x07, 1);
  console_->render(video);
  const std::size_t change = drain().size();
  EXPECT_EQ(screen_.row_text(13), std::string(40, 'x') + "y" + std::string(39, 'x'));
  EXPECT_GT(whole, 2000u);
  EXPECT_LT(change, 20u);
}

TEST_F(TerminalConsoleTest, AResizedWindowIsDrawnAgainWholeAtOnce) {
  pc::Video video;
  for (int row = 0; row < pc::Video::kRows; ++row) {
    video.set_cursor(row, 0);
    video.write_char_attr(static_cast<std::uint8_t>('a' + row), 0x1E, pc::Video::kCols);
  }
  video.set_cursor(7, 9);
  console_->render(video);
  drain();
  screen_.feed_utf8("\x1b[H\x1b[2J");  // the window's contents lost in the resize
  winsize wider{25, 100, 0, 0};
  ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &wider), 0);
  raise(SIGWINCH);
  clock_.wait_until(clock_.now_ms() + 10);
  keys_taken();  // the machine's next turn
  drain();
  for (int row = 1; row <= pc::Video::kRows; ++row) {
    EXPECT_EQ(screen_.row_text(row), std::string(80, static_cast<char>('a' + row - 1))) << row;
  }
  EXPECT_EQ(screen_.cell(25, 80).fg, 14);
  EXPECT_EQ(screen_.cursor(), std::make_pair(8, 10));
}

TEST_F(TerminalConsoleTest, RestoreGivesTheTerminalBackOnceAndLeavesTheMessagesReadable) {
  drain();
  EXPECT_TRUE(screen_.alternate_screen());
  const std::string message = "Cannot find GAME.CFG - Program Aborting\r\n";
  console_->dos_output(
      std::span(reinterpret_cast<const std::uint8_t*>(message.data()), message.size()));
  console_->restore();
  console_->restore();
  drain();
  termios after{};
  tcgetattr(slave_, &after);
  EXPECT_TRUE(test::same_modes(before_, after)) << test::describe_modes(before_) << "\n"
                                                << test::describe_modes(after);
  EXPECT_FALSE(screen_.alternate_screen());
  EXPECT_TRUE(screen_.shows("Cannot find GAME.CFG - Program Aborting"));
}

TEST_F(TerminalConsoleTest, AHungUpTerminalIsLeftAlone) {
  ::close(master_);
  master_ = -1;
  for (int i = 0; i < 5; ++i) clock_.wait_until(clock_.now_ms() + 20);
  EXPECT_TRUE(keys_taken().empty());
  pc::Video video;
  console_->render(video);
  console_->restore();
}

}  // namespace
}  // namespace qpool::host
