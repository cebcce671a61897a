/*
 * Ends the program when a game file fails, leaving a trace on screen and on disk.
 * REPORT_FILE_ERROR shows a fixed line, has write_error_file store the text that file_error_text
 * finds for the code, then pauses and exits with code 1. show_line picks the output, as a failure
 * can come before the door is open. No pool lock is released here; detail::file_error does that
 * before it calls in.
 */
#include "pool/file_error.hpp"

#include <array>
#include <string>

#include "disk/files.hpp"
#include "disk/whole_file.hpp"
#include "pool/program_end.hpp"

namespace qpool {

namespace {
// The index is the code's number, so the order must follow FileError: HOLD_FIL, 14, finds the
// HOLD.FIL text. Entry 0 serves unknown codes.
constexpr std::array<std::string_view, 17> kTexts = {
    "Undefined File Error",
    "Cannot read GAME.CFG file from READ_GAME_CFG function in MAIN",
    "Cannot read TOP_PICK.FIL file from GET_PICKMASTERS function in PMASTER",
    "Cannot read TOP_PICK.FIL file from TOP_SCORE function in TOPPICKS",
    "Cannot read POOL.CFG file from READ_POOL_CFG function in GAMEREAD",
    "Cannot read OLDUSER file from IS_PLAYER_NEW function in GAMEREAD",
    "Cannot read PERIOD_STRING file from TEAMLOAD function in GAMEREAD",
    "Cannot read OLDUSER file from GET_PICK function in GAMEREAD",
    "Cannot read WIN.FIL file from GET_WIN function in GAMEREAD",
    "Cannot read OLDUSER file from BEST_SCORE function in GAMEREAD",
    "Cannot read OLDUSER file from SAVEPICKS function in GAMESAVE",
    "Cannot read OLDUSER file from BUILD_STRING function in GAMESAVE",
    "Cannot write POOL.CFG file from SAVE_CONFIG function in GAMESAVE",
    "Cannot write OLDUSER file from SAVEPICKS function in GAMESAVE",
    "Cannot write HOLD.FIL file from SAVEPICKS function in GAMESAVE",
    "Cannot write TOP_PICK.FIL file from SAVE_BEST function in GAMESAVE",
    "Cannot write WIN.FIL file from SAVE_WINDATA function in GAMESAVE",
};

// Shows a line to the caller and the local screen, or through DOS to the sysop's console before
// the door is open.
void show_line(door::Door& door, std::string_view line) {
  if (door.is_open()) {
    door.door_puts(line);
  } else {
    door.dos_write(line);
  }
}

// ERROR.FIL is written whole and renamed into place, so that a full disk leaves the one before;
// a link there is never written through (nor replaced).
bool write_error_file(const std::filesystem::path& dir, std::string_view text) {
  // An ERROR.FIL in another letter case is reused, so that no second file appears beside it on a
  // case-sensitive disk.
  const auto existing = disk::find_any_case(dir, "error.fil");
  std::error_code ec;
  if (existing && std::filesystem::is_symlink(*existing, ec)) return false;
  const std::filesystem::path path = existing ? *existing : dir / "error.fil";
  return disk::replace_file(path, std::string(text) + "\r\n") == disk::Replaced::OK;
}
}  // namespace

std::string_view file_error_text(FileError code) {
  // Code 100 lies past the table's last index, 16, and would otherwise get the undefined text.
  if (code == FileError::READ_DOOR_SYS) {
    return "Cannot read DOOR.SYS file from READ_DOOR_SYS function in MAIN";
  }
  const auto number = static_cast<std::uint16_t>(code);
  return number >= 1 && number < kTexts.size() ? kTexts[number] : kTexts[0];
}

void REPORT_FILE_ERROR(door::Door& door, FileError code, const std::filesystem::path& dir) {
  end_if_call_ended(door);
  if (door.is_open()) {
    door.door_clear_screen();
  } else {
    door.dos_clear_screen();
  }
  show_line(door, "DOOR FILE ERROR - Read ERROR.FIL to identify problem area\r\n");
  // A failed write only adds a line; the pause and exit code 1 follow either way.
  if (!write_error_file(dir, file_error_text(code))) show_line(door, "Cannot write ERROR.FIL\r\n");
  door.pause_seconds(5);
  end_program(1);
}

}  // namespace qpool
