#include "door/call/drop_files.hpp"

#include <algorithm>
#include <climits>
#include <new>
#include <string>

#include "disk/read_file.hpp"
#include "text/control_bytes.hpp"
#include "text/dos_lines.hpp"

namespace qpool::door {

namespace {

// Each line is taken whole and seen up to its first NUL; a CR at the very end of the text is
// dropped.
constexpr text::LineRules kDropFileLine{.drop_final_cr = true, .nul_ends_line = true};

}  // namespace

DoorOpenResult LineReader::load(const std::filesystem::path& path) {
  disk::FileBytes file;
  try {
    file = disk::read_file(path, kMaxFileBytes);
  } catch (const std::bad_alloc&) {
    return DOOR_ERR_MEMORY;
  }
  switch (file.read) {
    case disk::Read::OK:
      break;
    case disk::Read::NOT_OPENED:
      return DOOR_ERR_OPEN;
    case disk::Read::FAILED:
      return DOOR_ERR_READ;
    case disk::Read::TOO_BIG:
      return DOOR_ERR_MEMORY;
  }
  if (file.bytes.empty()) return DOOR_ERR_READ;
  bytes_ = std::move(file.bytes);
  split(bytes_);
  return DOOR_OK;
}

void LineReader::split(std::string_view bytes) {
  lines_.clear();
  next_ = 0;
  const std::string_view text = text::dos_text(bytes);
  std::size_t at = 0;
  while (const auto line = text::next_line(text, at, kDropFileLine)) lines_.push_back(line->text);
}

std::optional<std::string_view> LineReader::take() {
  if (next_ >= lines_.size()) return std::nullopt;
  return lines_[next_++];
}

void LineReader::skip(std::size_t count) { next_ += std::min(count, lines_.size() - next_); }

namespace field {

std::string text(std::string_view line, std::size_t width) {
  return std::string(line.substr(0, width));
}

std::int16_t number(std::string_view line, std::size_t width) {
  line = line.substr(0, width);
  std::size_t at = 0;
  while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
  bool negative = false;
  if (at < line.size() && (line[at] == '-' || line[at] == '+')) negative = line[at++] == '-';
  long value = 0;
  for (; at < line.size() && line[at] >= '0' && line[at] <= '9'; ++at) {
    value = std::min(value * 10 + (line[at] - '0'), 32768L);
  }
  if (negative) return static_cast<std::int16_t>(-value);
  return static_cast<std::int16_t>(std::min(value, 32767L));
}

std::uint16_t flag(std::string_view line) {
  return line.empty() ? 0 : static_cast<std::uint16_t>(static_cast<unsigned char>(line[0]) & 1);
}

std::uint16_t com_number(std::string_view line) {
  if (line.size() < 4 || line[3] < '0' || line[3] > '9') return 0;
  return static_cast<std::uint16_t>(line[3] - '0');
}

int descriptor(std::string_view line) {
  std::size_t at = 0;
  while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
  const bool negative = at < line.size() && line[at] == '-';
  if (at < line.size() && (line[at] == '-' || line[at] == '+')) ++at;
  if (at == line.size() || line[at] < '0' || line[at] > '9') return -1;
  long long value = 0;
  for (; at < line.size() && line[at] >= '0' && line[at] <= '9'; ++at) {
    value = value * 10 + (line[at] - '0');
    if (value > INT_MAX) return -1;
  }
  return negative && value != 0 ? -1 : static_cast<int>(value);
}

}  // namespace field

namespace {

// The rules below take one line each; a line the file lacks leaves its field as it was.
void take_text(LineReader& r, std::string& out, std::size_t width) {
  if (const auto line = r.take()) out = field::text(*line, width);
}

// The node line: cut for the status bar, kept whole for naming the node.
void take_node(LineReader& r, CallerInfo& c) {
  if (const auto line = r.take()) {
    c.node_text = field::text(*line, CallerWidths::node_text);
    c.node_line = std::string(*line);
  }
}

template <typename T>
void take_number(LineReader& r, T& out) {
  if (const auto line = r.take()) out = static_cast<T>(field::number(*line, 5));
}

void take_flag(LineReader& r, std::uint16_t& out) {
  if (const auto line = r.take()) out = field::flag(*line);
}

void take_security(LineReader& r, CallerInfo& caller) {
  if (const auto line = r.take()) {
    caller.security_level = static_cast<std::uint8_t>(field::number(*line, 5));
    caller.security_text = field::text(*line, CallerWidths::security_text);
  }
}

// A COM line; COM0 makes the call local. True when the call has a port, so that the speed line
// after it counts.
bool take_com_line(LineReader& r, CallerInfo& caller) {
  const auto line = r.take();
  if (!line) return false;
  caller.com_port = field::com_number(*line);
  if (caller.com_port != 0) return true;
  caller.connect_speed = "Local";
  return false;
}

void take_speed_after_com(LineReader& r, CallerInfo& caller) {
  if (take_com_line(r, caller)) {
    take_text(r, caller.connect_speed, CallerWidths::connect_speed);
  } else {
    r.skip(1);
  }
}

void set_graphics(DoorState& state, std::uint16_t color) {
  state.color_enabled = color;
  state.ansi_enabled |= color;
}

// DOOR.SYS lines 1 to 9: the line, the node and the sysop's screen and alarms.
void read_door_sys_line(LineReader& r, CallerInfo& c, DoorState& s) {
  take_speed_after_com(r, c);
  r.skip(1);  // parity
  take_node(r, c);
  take_text(r, c.dte_speed, CallerWidths::dte_speed);
  take_flag(r, s.local_display_on);
  take_flag(r, c.printer_on);
  take_flag(r, c.page_bell_on);
  take_flag(r, c.caller_alarm_on);
}

// Lines 10 to 26: the caller.
void read_door_sys_caller(LineReader& r, CallerInfo& c, DoorState& s) {
  take_text(r, c.user_name, CallerWidths::user_name);
  take_text(r, c.city, CallerWidths::city);
  r.skip(3);  // phones, password
  take_security(r, c);
  r.skip(3);  // times on, last date called, seconds remaining
  take_number(r, c.minutes_left);
  // GR has an even second character, NG and 7E odd ones.
  if (const auto line = r.take()) {
    set_graphics(s, line->size() >= 2 && (static_cast<unsigned char>((*line)[1]) & 1) == 0);
  }
  r.skip(5);  // screen length, expert mode, conferences, conference, expiry date
  take_number(r, c.user_record);
}

// Lines 27 to 52; the 31- and 35-line forms end early.
void read_door_sys_tail(LineReader& r, CallerInfo& c, DoorState& s) {
  r.skip(5);  // protocol, upload and download counts and limits
  if (r.line_count() == 31) return;
  r.skip(4);  // birth date, directories, sysop's name
  if (r.line_count() == 35) return;
  r.skip(2);  // alias, event time
  take_flag(r, c.error_corrected);
  std::uint16_t ansi = 0;
  take_flag(r, ansi);
  s.ansi_enabled |= ansi;
}

// CALLINFO.BBS's speed codes; a code not listed leaves the speed empty.
void set_callinfo_speed(std::string_view line, CallerInfo& c) {
  static constexpr std::string_view kSpeeds[] = {"2400", "300", "1200", "9600", "19200", "Local"};
  if (line.empty() || line[0] < '0' || line[0] > '5') return;
  c.connect_speed = kSpeeds[line[0] - '0'];
}

// CALLINFO.BBS lines 1 to 8: the caller.
void read_callinfo_caller(LineReader& r, CallerInfo& c, DoorState& s) {
  take_text(r, c.user_name, CallerWidths::user_name);
  if (const auto line = r.take()) set_callinfo_speed(*line, c);
  take_text(r, c.city, CallerWidths::city);
  take_security(r, c);
  take_number(r, c.minutes_left);
  // COLOR or MONO: bit 1 of the first letter's distance from M, so C gives 1 and M gives 0.
  if (const auto line = r.take(); line && !line->empty()) {
    set_graphics(s, ((static_cast<unsigned char>((*line)[0]) - 77) >> 1) & 1);
  }
  r.skip(1);
  take_number(r, c.user_record);
}

// Lines 9 to 38: the line and the node.
void read_callinfo_line(LineReader& r, CallerInfo& c) {
  r.skip(20);  // lines 9 to 28
  if (const auto line = r.take(); line && !line->empty() && (*line)[0] == 'L') {
    c.connect_speed = "Local";
  }
  if (const auto line = r.take()) c.com_port = field::com_number(*line);
  r.skip(1);
  take_text(r, c.dte_speed, CallerWidths::dte_speed);
  r.skip(1);
  take_flag(r, c.error_corrected);
  r.skip(2);
  take_node(r, c);
}

// DOOR32.SYS lines 1 to 3: the comm type, its descriptor and the speed. Type 0 is a local call,
// whatever speed follows.
void read_door32_line(LineReader& r, CallerInfo& c) {
  c.com_port = 0;
  if (const auto line = r.take()) c.comm_type = field::number(*line);
  if (c.comm_type == COMM_LOCAL) c.connect_speed = "Local";
  if (const auto line = r.take()) c.comm_handle = field::descriptor(*line);
  if (const auto line = r.take()) {
    c.dte_speed = field::text(*line, CallerWidths::dte_speed);
    if (c.comm_type != COMM_LOCAL) c.connect_speed = c.dte_speed;
  }
}

bool is_blank(std::string_view text) { return text.find_first_not_of(" \t") == text.npos; }

// Lines 6 and 7, the real name and the alias: the alias is the name other callers know.
void read_door32_name(LineReader& r, CallerInfo& c, const DropFileOptions& o) {
  const auto real = r.take();
  if (!real) return;
  const std::string_view alias = r.take().value_or(std::string_view());
  const std::string_view wanted = o.use_real_name ? *real : alias;
  const std::string_view other = o.use_real_name ? alias : *real;
  c.user_name = field::text(is_blank(wanted) ? other : wanted, CallerWidths::user_name);
}

// Emulation 0 is plain ASCII; 1 to 4 (ANSI, AVATAR, RIP, MAX) all draw the door's colours.
std::uint16_t door32_colour(std::string_view line) {
  const int emulation = field::number(line);
  return emulation >= 1 && emulation <= 4 ? 1 : 0;
}

}  // namespace

void blank_caller_controls(CallerInfo& caller) {
  caller.bbs_user_name = caller.user_name;
  text::blank_control_bytes(caller.user_name);
  text::blank_control_bytes(caller.city);
}

void read_door_sys_lines(LineReader& r, CallerInfo& c, DoorState& s, const DropFileOptions&) {
  read_door_sys_line(r, c, s);
  read_door_sys_caller(r, c, s);
  read_door_sys_tail(r, c, s);
}

void read_dorinfo_lines(LineReader& r, CallerInfo& c, DoorState& s, const DropFileOptions&) {
  r.skip(3);  // BBS name, sysop's first and last name
  take_speed_after_com(r, c);
  r.skip(1);  // network type
  if (const auto first = r.take()) {
    const std::string last(
        r.take().value_or(std::string_view()).substr(0, CallerWidths::user_name));
    c.user_name = field::text(*first, CallerWidths::user_name) + ' ' + last;
    c.user_name.resize(std::min(c.user_name.size(), CallerWidths::user_name));
  }
  take_text(r, c.city, CallerWidths::city);
  if (const auto line = r.take()) set_graphics(s, (field::number(*line) >> 1) & 1);
  take_security(r, c);
  take_number(r, c.minutes_left);
}

void read_callinfo_lines(LineReader& r, CallerInfo& c, DoorState& s, const DropFileOptions&) {
  read_callinfo_caller(r, c, s);
  read_callinfo_line(r, c);
}

void read_generic_lines(LineReader& r, CallerInfo& c, DoorState&, const DropFileOptions&) {
  r.skip(1);
  take_com_line(r, c);  // the minutes line follows whatever the port
  take_number(r, c.minutes_left);
}

void read_door32_lines(LineReader& r, CallerInfo& c, DoorState& s, const DropFileOptions& o) {
  read_door32_line(r, c);
  r.skip(1);  // the BBS's name
  take_number(r, c.user_record);
  read_door32_name(r, c, o);
  take_security(r, c);
  take_number(r, c.minutes_left);
  if (const auto line = r.take()) set_graphics(s, door32_colour(*line));
  take_node(r, c);
}

namespace {

// A text that holds no line at all yields nothing, like an empty file.
DoorOpenResult read_lines(LineReader& reader, DropFileKind kind, CallerInfo& caller,
                          DoorState& state, const DropFileOptions& options) {
  const DropFileKindRow& row = kind_row(kind);
  if (row.format != DropFileFormat::LINES) return DOOR_ERR_READ;  // not a line-oriented file
  if (reader.line_count() == 0) return DOOR_ERR_READ;
  state.local_display_on = 1;
  row.read_lines(reader, caller, state, options);
  blank_caller_controls(caller);
  return DOOR_OK;
}

}  // namespace

DoorOpenResult parse_text_drop_file(std::string_view bytes, DropFileKind kind, CallerInfo& caller,
                                    DoorState& state, const DropFileOptions& options) {
  LineReader reader;
  reader.split(bytes);
  return read_lines(reader, kind, caller, state, options);
}

DoorOpenResult read_text_drop_file(const std::filesystem::path& path, DropFileKind kind,
                                   CallerInfo& caller, DoorState& state,
                                   std::string_view logon_hhmm, const DropFileOptions& options) {
  const bool filled_by_game = kind_row(kind).format == DropFileFormat::FILLED_BY_GAME;
  if (!filled_by_game) {
    LineReader reader;
    if (const DoorOpenResult loaded = reader.load(path); loaded != DOOR_OK) return loaded;
    if (const DoorOpenResult read = read_lines(reader, kind, caller, state, options);
        read != DOOR_OK) {
      return read;
    }
  }
  caller.logon_time = std::string(logon_hhmm.substr(0, CallerWidths::logon_time));
  if (filled_by_game) {
    // The game read DOOR.SYS itself; its texts are made safe here, as every reader's are.
    blank_caller_controls(caller);
    state.local_display_on = 1;
  }
  return DOOR_OK;
}

}  // namespace qpool::door
