// Whole sessions of the two entry screens, byte for byte as the caller's line received them: the
// drawing, every echo and cursor move, the ignored keys, a No and a redraw, the way out. The
// recordings under tests/play/bytes were taken from the screens as callers know them; any change
// to how the screens are built must leave every byte where it was. QPOOL_UPDATE_SCREENS=1 writes
// them afresh.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "play/make_selections.hpp"
#include "play/play_fixture.hpp"
#include "play/results_update.hpp"

namespace qpool::test {
namespace {

// The bytes as text a reviewer can read: printable ASCII as it is, a backslash doubled, every
// other byte as \xNN; a line break follows each LF so that a recording reads line by line.
std::string escaped(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '\\') {
      out += "\\\\";
    } else if (b >= 0x20 && b < 0x7F) {
      out += c;
    } else {
      static constexpr char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
      if (c == '\n') out += '\n';
    }
  }
  return out;
}

bool updating() {
  const char* value = std::getenv("QPOOL_UPDATE_SCREENS");
  return value != nullptr && std::string_view(value) == "1";
}

std::filesystem::path recording(const std::string& name) {
  return std::filesystem::path(QPOOL_SOURCE_DIR) / "tests/play/bytes" / (name + ".txt");
}

std::string read_recording(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

enum class Screen { SELECTIONS_SAVED, SELECTIONS_NEW, UPDATE };

struct EntrySession {
  const char* name;  // the recording's file, and what the session does
  Screen screen;
  bool colour;
  const char* keys;
  bool to_menu;  // the screen goes back to the menu; else the run ends with exit code 0
};

// gtest names a failing session by its recording.
void PrintTo(const EntrySession& c, std::ostream* out) { *out << c.name; }

class EntryScreenBytes : public PlayTest, public ::testing::WithParamInterface<EntrySession> {
 protected:
  void set_up(Screen screen) {
    if (screen == Screen::UPDATE) {
      pool('W', 7);
      schedule(7, "Week of November 15",
               {"RAMS,BEARS", "COLTS,JETS", "EAGLES,GIANTS", "LIONS,PACKERS"});
      schedule(8, "Week of November 22", {"RAMS,COLTS"});
      player(0, "JO SMITH", {"7-12T2"});
      s.game_title = "THE QUORVANDALE POOL\n";
      s.bbs_name = "THE TEST BBS\n";
      return;
    }
    pool('U', 5);
    schedule(5, "Week of October 4", {"RAMS,BEARS", "COLTS,JETS", "EAGLES,GIANTS"});
    if (screen == Screen::SELECTIONS_SAVED) player(0, "JO SMITH", {"4-121", "5-12T"}, true);
    if (screen == Screen::SELECTIONS_NEW) player(0, "JO SMITH", {"4-121"}, true);
  }
};

TEST_P(EntryScreenBytes, SendTheRecordedBytes) {
  const EntrySession& c = GetParam();
  set_up(c.screen);
  if (!c.colour) sim.door.state().color_enabled = 0;
  type(c.keys);
  const int code = run([&] {
    if (c.screen == Screen::UPDATE) UPDATE_RESULTS(s);
    MAKE_SELECTIONS(s);
  });
  EXPECT_EQ(code, c.to_menu ? kReturned : 0);
  const std::filesystem::path path = recording(c.name);
  if (updating()) {
    std::ofstream(path, std::ios::binary) << escaped(line->sent);
    return;
  }
  ASSERT_TRUE(std::filesystem::exists(path)) << "no recording " << path;
  EXPECT_EQ(escaped(line->sent), read_recording(path));
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, EntryScreenBytes,
    ::testing::Values(
        // Ignored keys, three picks over saved ones, a No, the saved picks again, a Yes.
        EntrySession{"selections_no_then_yes", Screen::SELECTIONS_SAVED, true, "a3\rt21xN211Y",
                     true},
        EntrySession{"selections_plain_quit", Screen::SELECTIONS_NEW, false, "12Q", true},
        // Ignored keys, four results, a No, four results again, a Yes: scored and saved.
        EntrySession{"update_no_then_yes", Screen::UPDATE, true, "3u\rtx12N1UT2Y", false},
        EntrySession{"update_plain_quit", Screen::UPDATE, false, "12Q", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qpool::test
