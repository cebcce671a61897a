// The host's console is made of outputs: the screen goes to the node's own console and to every
// further screen, keys come from all of them, and the rest belongs to the node's own console.
#include "host/console_switch.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "pc/keyboard.hpp"
#include "pc/video.hpp"

namespace qpool::host {
namespace {

// A console that counts what it is shown and gives one key each time it is pumped.
class CountingConsole : public pc::SysopConsole {
 public:
  explicit CountingConsole(std::uint16_t key) : key_(key) {}
  void render(const pc::Video&) override { ++frames; }
  void pump(pc::Keyboard& keyboard) override { keyboard.push(key_); }
  void beep() override { ++beeps; }
  bool take_break() override { return breaks-- > 0; }
  void restore() override { ++restores; }

  int frames = 0;
  int beeps = 0;
  int breaks = 0;
  int restores = 0;

 private:
  std::uint16_t key_;
};

TEST(ConsoleSwitchTest, TheScreenFansOutAndKeysComeFromEveryOutput) {
  ConsoleSwitch console;
  auto own = std::make_unique<CountingConsole>(0x1E61);
  CountingConsole* node = own.get();
  CountingConsole watcher(0x4200);
  console.choose(std::move(own));
  console.add_output(watcher);
  pc::Video video;
  console.render(video);
  pc::Keyboard keyboard;
  console.pump(keyboard);
  EXPECT_EQ(node->frames, 1);
  EXPECT_EQ(watcher.frames, 1);
  EXPECT_EQ(keyboard.read(), 0x1E61);
  EXPECT_EQ(keyboard.read(), 0x4200);
  console.beep();
  watcher.breaks = 1;
  EXPECT_FALSE(console.take_break());  // a break is the node's own console's
  EXPECT_EQ(node->beeps, 1);
  EXPECT_EQ(watcher.beeps, 0);
  console.restore();
  EXPECT_EQ(watcher.restores, 1);
  console.remove_output(watcher);
  console.render(video);
  EXPECT_EQ(watcher.frames, 1);
  EXPECT_EQ(node->frames, 2);
}

TEST(ConsoleSwitchTest, WithNothingChosenFurtherScreensStillGetTheScreen) {
  ConsoleSwitch console;
  CountingConsole watcher(0x4400);
  console.add_output(watcher);
  pc::Video video;
  console.render(video);
  EXPECT_EQ(watcher.frames, 1);
}

}  // namespace
}  // namespace qpool::host
