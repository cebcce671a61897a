#pragma once
// The caller as the BBS handed them over, and the record of the call itself.
#include <cstdint>
#include <string>

#include "door/call/pcboard_image.hpp"

namespace qpool::door {

// Widths of the CallerInfo texts, in characters.
struct CallerWidths {
  static constexpr std::size_t user_name = 25;
  static constexpr std::size_t city = 24;
  static constexpr std::size_t security_text = 5;
  static constexpr std::size_t connect_speed = 5;
  static constexpr std::size_t dte_speed = 5;
  static constexpr std::size_t node_text = 3;
  static constexpr std::size_t logon_time = 5;
  static constexpr std::size_t event_time = 5;
};

struct CallerInfo {
  // The name and the city as the door shows and stores them: a control byte of the drop file's
  // text is a blank here (blank_caller_controls), so none reaches another caller's screen.
  std::string user_name;
  std::string city;
  // The name exactly as the BBS wrote it, control bytes and all: the updater's name in POOL.CFG
  // is compared with this, as the BBS knows its sysop.
  std::string bbs_user_name;
  std::string security_text;
  std::uint8_t security_level = 0;
  std::uint16_t user_record = 0;
  std::uint16_t com_port = 0;
  std::string connect_speed;
  std::string dte_speed;
  std::string node_text = "   ";
  // The drop file's node line whole: node_text is cut to the status bar's field, so node 1000
  // would be named 100 where the node is named to the sysop's tools.
  std::string node_line;
  std::uint16_t error_corrected = 0;
  std::string logon_time;
  std::int16_t minutes_left = 0;
  std::int16_t time_allowed = 0;
  std::string event_time;
  std::uint16_t event_active = 0;
  std::uint16_t event_slides = 0;
  std::uint16_t printer_on = 0;
  std::uint16_t page_bell_on = 0;
  std::uint16_t caller_alarm_on = 0;
  // How a DOOR32.SYS says the caller is connected (CommType), and the descriptor it names for
  // the line (-1 for none); the other drop files leave them as they start.
  int comm_type = -1;
  int comm_handle = -1;
};

// DOOR32.SYS's line 1; COMM_NONE stands while no DOOR32.SYS has been read.
enum CommType : int {
  COMM_NONE = -1,
  COMM_LOCAL = 0,
  COMM_SERIAL = 1,
  COMM_TELNET = 2,
};

// The kinds of drop file, each a row of the table in drop_file_kinds.hpp.
enum class DropFileKind {
  PCBOARD_SYS,
  CALLINFO_BBS,
  DORINFO_DEF,
  DOOR_SYS,
  GENERIC_SYS,
  DOOR32_SYS,
  PREREAD,
};

// door_open stops at the first step that gives anything but DOOR_OK and returns that value.
enum DoorOpenResult : std::uint16_t {
  DOOR_OK = 0,
  DOOR_ERR_OPEN = 1,
  DOOR_ERR_READ = 2,
  DOOR_ERR_BAD_NAME = 3,
  DOOR_ERR_PORT_OPTION = 7,
  DOOR_ERR_NO_FOSSIL = 8,
  DOOR_ERR_MEMORY = 9,
};

struct CallState {
  DropFileKind drop_file_kind = DropFileKind::DOOR_SYS;
  std::uint16_t pcboard_old_layout = 0;
  PcboardImage pcboard_image;  // PCBOARD_SYS only
  std::string start_date;
  std::string start_time;
  std::string clock_text;
  std::uint16_t game_reads_drop_file = 0;
  // Set by the game before door_open: a DOOR32.SYS caller is named by the real name (line 6)
  // rather than the alias (line 7) that other callers see.
  std::uint16_t use_real_name = 0;
  std::uint16_t offhook_on_carrier_loss = 0;
  // door_close sets this color only while the caller is still there and color is enabled.
  std::uint16_t exit_color = 13;
};

}  // namespace qpool::door
