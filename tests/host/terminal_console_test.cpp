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

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <string>

#include "host/host_machine.hpp"
#include "pc/keyboard.hpp"
#include "support/pty_run.hpp"
#include "support/vterm_screen.hpp"

namespace qpool::host {
namespace {

// A frame that differs from the frame before it in every cell, character and colour, with its
// number in its first row.
pc::Video numbered_frame(int number) {
  pc::Video video;
  for (int row = 0; row < pc::Video::kRows; ++row) {
    for (int col = 0; col < pc::Video::kCols; ++col) {
      video.set_cursor(row, col);
      const int n = number + row + col;
      video.write_char_attr(static_cast<std::uint8_t>('a' + n % 26),
                            static_cast<std::uint8_t>(1 + n % 15 + ((n / 15) % 8) * 16), 1);
    }
  }
  char label[16];
  std::snprintf(label, sizeof label, "FRAME %04d", number);
  video.set_cursor(0, 0);
  for (const char* c = label; *c != '\0'; ++c) {
    video.write_char_attr(static_cast<std::uint8_t>(*c), 0x07, 1);
    video.set_cursor(0, video.cursor_col() + 1);
  }
  video.set_cursor(number % pc::Video::kRows, 40);
  return video;
}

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

  // Lets the console's waits run while the terminal is read, until it has taken everything and
  // nothing more comes; what it wrote meanwhile.
  std::string read_until_caught_up() {
    std::string bytes;
    for (int quiet = 0; quiet < 3;) {
      clock_.wait_until(clock_.now_ms() + 20);
      const std::string got = drain();
      bytes += got;
      quiet = got.empty() && console_->bytes_behind() == 0 ? quiet + 1 : 0;
    }
    return bytes;
  }

  // Runs `step` on a thread of its own and gives it the console's bound (and a second) to end. A
  // step that waits for a terminal nobody reads would wait for ever: it is then let go by reading
  // the terminal until it has ended, and the test fails.
  ::testing::AssertionResult within_bound(const std::function<void()>& step) {
    auto running = std::async(std::launch::async, step);
    const auto bound = std::chrono::milliseconds(TerminalConsole::kGiveBackMs + 1000);
    if (running.wait_for(bound) == std::future_status::ready) {
      return ::testing::AssertionSuccess();
    }
    while (running.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) drain();
    return ::testing::AssertionFailure() << "it waited for the terminal";
  }

  // Renders frames `first` to `last` with nobody reading the terminal; the most bytes held.
  ::testing::AssertionResult render_unread(int first, int last, std::size_t* most_held = nullptr) {
    return within_bound([&] {
      for (int n = first; n <= last; ++n) {
        console_->render(numbered_frame(n));
        if (most_held) *most_held = std::max(*most_held, console_->bytes_behind());
      }
    });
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

// Nobody reads the terminal: it takes a few pages and then nothing. Every render returns at once,
// the bytes held never pass a frame's, and the terminal, once read, shows the newest frame
// without the old ones in between.
TEST_F(TerminalConsoleTest, ATerminalNobodyReadsNeverHoldsUpARenderAndGetsTheNewestFrameAfter) {
  ASSERT_TRUE(render_unread(0, 0));  // a frame of more bytes than the terminal holds
  const std::size_t one_frame = read_until_caught_up().size();
  constexpr int kFrames = 300;
  std::size_t most_held = 0;
  ASSERT_TRUE(render_unread(1, kFrames, &most_held));
  EXPECT_GT(console_->bytes_behind(), 0u);  // the terminal did fall behind
  EXPECT_LE(most_held, 2 * one_frame);
  const std::size_t read = read_until_caught_up().size();
  EXPECT_TRUE(screen_.shows("FRAME 0300")) << screen_.text();
  EXPECT_EQ(screen_.cell(2, 2).text, std::string(1, 'a' + (kFrames + 1 + 1) % 26));
  EXPECT_EQ(screen_.cursor(), std::make_pair(1, 41));  // 300 % 25 = 0
  EXPECT_LT(read, 20 * one_frame) << "frames queued: " << read / one_frame;
}

// While the terminal takes nothing, its watch does not wake the door: waits of 100 ms over half a
// second are five or so, where a watch that fired without room would make them thousands.
TEST_F(TerminalConsoleTest, AWaitSleepsWhileTheTerminalTakesNothing) {
  ASSERT_TRUE(render_unread(0, 9));
  ASSERT_GT(console_->bytes_behind(), 0u);
  int waits = 0;
  for (const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
       std::chrono::steady_clock::now() < end; ++waits) {
    clock_.wait_until(clock_.now_ms() + 100);
  }
  EXPECT_LE(waits, 8);
  EXPECT_GT(console_->bytes_behind(), 0u);
}

// A program lent the terminal finds nothing of the door's still to come, the sysop's modes and
// writes that wait, within the bound, although the terminal took nothing; taken back, the
// terminal shows the newest frame once it is read again.
TEST_F(TerminalConsoleTest,
       ATerminalNobodyReadsIsLentWithinTheBoundAndTakenBackWithTheNewestFrame) {
  ASSERT_TRUE(render_unread(0, 9));
  ASSERT_GT(console_->bytes_behind(), 0u);
  ASSERT_TRUE(within_bound([this] { console_->lend(); }));
  EXPECT_EQ(console_->bytes_behind(), 0u);
  termios lent{};
  tcgetattr(slave_, &lent);
  EXPECT_TRUE(test::same_modes(before_, lent)) << test::describe_modes(lent);
  EXPECT_EQ(fcntl(slave_, F_GETFL) & O_NONBLOCK, 0);
  console_->render(numbered_frame(10));  // the door goes on while the program runs
  drain();
  console_->take_back();
  read_until_caught_up();
  EXPECT_TRUE(screen_.alternate_screen());
  EXPECT_TRUE(screen_.shows("FRAME 0010")) << screen_.text();
  EXPECT_NE(fcntl(slave_, F_GETFL) & O_NONBLOCK, 0);
}

// Beeps wait with the frame for a terminal that is behind, and the beeps of that time sound once.
TEST_F(TerminalConsoleTest, BeepsWhileTheTerminalIsBehindSoundOnceItHasCaughtUp) {
  ASSERT_TRUE(render_unread(0, 9));
  ASSERT_GT(console_->bytes_behind(), 0u);
  const std::size_t held = console_->bytes_behind();
  for (int i = 0; i < 50; ++i) console_->beep();
  EXPECT_EQ(console_->bytes_behind(), held);
  drain();  // what the terminal held before the beeps
  const std::string after = read_until_caught_up();
  EXPECT_EQ(std::count(after.begin(), after.end(), '\a'), 1) << after.size();
}

TEST_F(TerminalConsoleTest, RestoreOnATerminalNobodyReadsEndsWithinTheBoundWithTheModesBack) {
  ASSERT_TRUE(render_unread(0, 9));
  ASSERT_GT(console_->bytes_behind(), 0u);
  ASSERT_TRUE(within_bound([this] { console_->restore(); }));
  termios after{};
  tcgetattr(slave_, &after);
  EXPECT_TRUE(test::same_modes(before_, after)) << test::describe_modes(after);
  EXPECT_EQ(fcntl(slave_, F_GETFL) & O_NONBLOCK, 0);
}

// A terminal that stays readable yet gives nothing (here: end-of-file characters in canonical
// mode, each one read of nothing) is taken for hung up at the third wake-up running, and from then
// on left out of the wait; a wake-up that brings a key starts the count again. Before each wake-up
// the test writes what it finds; a pending end-of-file character is left after every one, so
// the terminal is still readable when the console looks again.
TEST_F(TerminalConsoleTest, ThreeWakeUpsRunningThatReadNothingAreAHangUp) {
  constexpr std::string_view kEof = "\x04";
  struct Step {
    std::string_view typed;  // written before the wake-up; "flush" drops what waits first
    bool hung_up_after;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"two wake-ups with nothing", {{"\x04\x04", false}, {kEof, false}}},
      {"the third one", {{"\x04\x04", false}, {kEof, false}, {kEof, true}}},
      {"a key between starts the count again",
       {{"\x04\x04", false},
        {kEof, false},
        {"flush", false},
        {"k\n\x04\x04", false},
        {kEof, false},
        {kEof, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reopen("xterm-256color");
    termios canonical{};
    tcgetattr(slave_, &canonical);
    canonical.c_lflag |= ICANON;
    tcsetattr(slave_, TCSANOW, &canonical);
    for (const Step& step : c.steps) {
      if (step.typed == "flush") {
        tcflush(slave_, TCIFLUSH);
        continue;
      }
      ASSERT_EQ(::write(master_, step.typed.data(), step.typed.size()),
                static_cast<ssize_t>(step.typed.size()));
      clock_.loop().wait_until(clock_.now_ms() + 200);
      EXPECT_EQ(console_->hung_up(), step.hung_up_after)
          << "after " << testing::PrintToString(std::string(step.typed));
    }
    tcflush(slave_, TCIFLUSH);
  }
}

TEST_F(TerminalConsoleTest, AHungUpTerminalIsLeftAlone) {
  ::close(master_);
  master_ = -1;
  clock_.loop().wait_until(clock_.now_ms() + 200);
  EXPECT_TRUE(console_->hung_up());  // at the first wake-up: the terminal said it was gone
  for (int i = 0; i < 5; ++i) clock_.wait_until(clock_.now_ms() + 20);
  EXPECT_TRUE(keys_taken().empty());
  pc::Video video;
  console_->render(video);
  console_->restore();
}

}  // namespace
}  // namespace qpool::host
