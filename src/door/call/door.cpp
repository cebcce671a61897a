#include "door/call/door.hpp"

#include <algorithm>
#include <cctype>

#include "door/call/clock_text.hpp"
#include "door/call/drop_files.hpp"
#include "door/platform/files.hpp"

namespace qpool::door {

const std::array<std::string_view, 5> kCallEndMessages = {
    "Returning to system, Please wait...      \r\n",
    "\r\n\x07"
    "CARRIER LOST!!",
    "\r\n\x07"
    "Automatic disconnect, Keyboard Timeout!",
    "\r\n\x07"
    "Sysop has requested your return to the board...",
    "\r\n\x07"
    " Returning to system, time Expired!",
};

namespace {

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

struct KindByName {
  std::string_view text;
  DropFileKind kind;
};
constexpr KindByName kKindsByName[] = {{"PCBOARD", DropFileKind::PCBOARD_SYS},
                                       {"CALLINFO.BBS", DropFileKind::CALLINFO_BBS},
                                       {"DORINFO", DropFileKind::DORINFO_DEF},
                                       {"DOOR.SYS", DropFileKind::DOOR_SYS},
                                       {"GENERIC.SYS", DropFileKind::GENERIC_SYS}};

}  // namespace

Door::Door(pc::Pc& pc)
    : DoorParts(pc), DoorOutput(flags_, local_, line_), DoorInput(pc, flags_, line_, *this) {
  line_.set_receive_hook([this] { door_reset_idle(); });
}

void Door::console_write(std::string_view text) { machine_.dos_write_text(1, text); }

void Door::door_set_keyboard_timeout(std::uint16_t warn_minutes, std::uint16_t disconnect_minute) {
  flags_.keyboard_warn_minutes = static_cast<std::uint8_t>(warn_minutes);
  flags_.keyboard_disconnect_minutes = static_cast<std::uint8_t>(disconnect_minute);
  door_reset_idle();
}

void Door::door_reset_idle() {
  machine_.disable_interrupts();
  flags_.idle_seconds = 0;
  flags_.idle_minutes = 0;
  machine_.enable_interrupts();
}

DoorOpenResult Door::read_drop_file(const std::string& original_path) {
  const pc::WallTime now = machine_.time_of_day();
  const std::string logon = read_clock_text(now).substr(0, 5);
  if (call.drop_file_kind == DropFileKind::PREREAD) {
    // The game has read DOOR.SYS itself: its COM number and minutes left stand as it set them.
    return read_text_drop_file({}, DropFileKind::PREREAD, caller, flags_, logon);
  }
  if (call.drop_file_kind == DropFileKind::PCBOARD_SYS) {
    return DOOR_ERR_OPEN;  // PCBOARD.SYS has a byte-layout reader of its own; it comes here
  }
  const auto found = pc::resolve_any_case(original_path);
  if (!found) return DOOR_ERR_OPEN;
  return read_text_drop_file(*found, call.drop_file_kind, caller, flags_, logon);
}

DoorOpenResult Door::door_open(std::string& path, std::optional<std::string_view> word1,
                               std::optional<std::string_view> word2) {
  local_.local_set_attr(7);
  const std::string original_path = path;
  if (call.game_reads_drop_file) {
    call.drop_file_kind = DropFileKind::PREREAD;
  } else {
    path = upper(path);
    const auto* match =
        std::find_if(std::begin(kKindsByName), std::end(kKindsByName),
                     [&](const KindByName& k) { return path.find(k.text) != std::string::npos; });
    if (match == std::end(kKindsByName)) return DOOR_ERR_BAD_NAME;
    call.drop_file_kind = match->kind;
    if (match->kind == DropFileKind::DORINFO_DEF) {
      const std::size_t at = path.find("DORINFO") + 7;
      caller.node_text = at < path.size() ? path.substr(at, 1) : std::string();
    }
  }
  if (const DoorOpenResult read = read_drop_file(original_path); read != DOOR_OK) return read;

  if (caller.connect_speed.find('L') != std::string::npos) {
    flags_.local_mode = 1;
  } else {
    flags_.local_mode = 0;
    if (const DoorOpenResult port = parse_port_option(word1, word2); port != DOOR_OK) return port;
  }
  const pc::WallTime now = machine_.time_of_day();
  call.start_date = read_date_text(now);
  call.clock_text = read_clock_text(now);
  call.start_time = call.clock_text;
  line_.comm_open(caller.com_port);
  door_input_line[0] = 0;
  flags_.status_line_drawing = 0;
  run_status_refresh();
  // The caller's minutes are cut here for a coming BBS event.
  door_newline();
  open_ = true;
  return DOOR_OK;
}

DoorOpenResult Door::parse_port_option(std::optional<std::string_view> word1,
                                       std::optional<std::string_view> word2) {
  std::string copy;
  for (const auto& word : {word2, word1}) {
    if (!word) continue;
    std::string candidate = upper(word->substr(0, 15));
    if (candidate.find("PORT") != std::string::npos) {
      copy = std::move(candidate);
      break;
    }
  }
  if (copy.empty()) return DOOR_OK;

  // The colons within the first 12 characters cut the copy into its fields.
  std::string cut = copy;
  for (std::size_t i = 0; i < std::min<std::size_t>(12, cut.size()); ++i) {
    if (cut[i] == ':') cut[i] = '\0';
  }
  const auto colons =
      std::count(cut.begin(), cut.begin() + std::min<std::ptrdiff_t>(12, cut.size()), '\0');
  if (colons != 2) {
    flags_.local_mode = 1;
    return DOOR_ERR_PORT_OPTION;
  }
  const auto field_at = [&cut](std::size_t at, std::size_t max) {
    return at < cut.size() ? std::string(cut.c_str() + at).substr(0, max) : std::string();
  };
  const std::string second = field_at(5, 4);
  const std::size_t second_colon = cut.find('\0', cut.find('\0') + 1);
  const std::string third = field_at(second_colon + 1, std::string::npos);

  if (!second.empty() && second[0] == 'F') {
    // PORT:F:1 is FOSSIL port 0 (COM1).
    const int digit = third.empty() ? 0 : static_cast<unsigned char>(third[0]);
    flags_.fossil_port = static_cast<std::uint16_t>((digit - '0') - 1);
    bool answered = line_.fossil_initialise(flags_.fossil_open_request, flags_.fossil_port);
    if (!answered) {
      flags_.fossil_open_request = 0x0400;  // older drivers know only function 04h
      answered = line_.fossil_initialise(flags_.fossil_open_request, flags_.fossil_port);
    }
    if (answered) {
      flags_.fossil_mode = 1;
      flags_.port_open = 1;
      return DOOR_OK;
    }
    flags_.fossil_mode = 0;
    flags_.local_mode = 1;
    return DOOR_ERR_NO_FOSSIL;
  }

  std::uint16_t base = 0;
  for (char c : second) {
    const int digit = c <= '9' ? c - '0' : c - 55;
    base = static_cast<std::uint16_t>(base * 16 + digit);
  }
  int irq = 0;
  for (char c : third.substr(0, 2)) {
    if (c < '0' || c > '9') break;
    irq = irq * 10 + (c - '0');
  }
  if (irq >= 8) {
    flags_.local_mode = 1;
    return DOOR_ERR_PORT_OPTION;
  }
  flags_.uart_base = base;
  flags_.uart_irq = static_cast<std::uint16_t>(irq);
  flags_.uart_vector = static_cast<std::uint8_t>(irq + 8);
  flags_.uart_irq_mask = static_cast<std::uint8_t>(1u << irq);
  flags_.port_from_option = 1;
  flags_.local_mode = 0;
  return DOOR_OK;
}

void Door::show_end_message(bool to_caller) {
  for (char c :
       kCallEndMessages[std::min<std::size_t>(flags_.exit_reason, kCallEndMessages.size() - 1)]) {
    if (to_caller) {
      door_putc(static_cast<std::uint8_t>(c));
    } else {
      local_.local_putc(static_cast<std::uint8_t>(c));
    }
  }
}

void Door::door_close() {
  // PCBOARD.SYS is written back here.
  if (flags_.tx_blocked == 1) {
    // The transmit queue of a blocked port is emptied here, so the close cannot wait on it.
  }
  const bool caller_there = flags_.remote_down == 0;
  if (caller_there) {
    door_newline();
    if (flags_.color_enabled != 0) door_set_color(static_cast<std::int16_t>(call.exit_color));
  } else if (flags_.tx_blocked != 1) {
    flags_.exit_reason = EXIT_CARRIER_LOST;
    flags_.local_display_on = 1;
    if (call.offhook_on_carrier_loss) hang_up_offhook();
  }
  show_end_message(caller_there);
  const std::uint16_t ended = flags_.call_ended;
  flags_.call_ended = 0;
  line_.comm_close();
  flags_.call_ended = ended;
  open_ = false;
}

void Door::hang_up_offhook() {
  if (!(flags_.port_open & 1)) return;
  line_.comm_lower_dtr();
  machine_.delay_ms(2000);
  line_.comm_raise_dtr();
  machine_.delay_ms(1000);
  line_.comm_modem_command("ATH1\r");
}

}  // namespace qpool::door
