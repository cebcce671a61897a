#include "door/call/door.hpp"

#include <algorithm>

#include "disk/files.hpp"
#include "door/call/clock_text.hpp"
#include "door/call/drop_files.hpp"
#include "door/call/pcboard_sys.hpp"
#include "text/decimal.hpp"
#include "text/letter_case.hpp"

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
    : DoorParts(pc), DoorOutput(state_, screen_, comm_), DoorInput(pc, state_, comm_, *this) {
  // Output waits poll the keyboard; the key read there is lost, while the sysop's keys work.
  comm_.set_key_poll([this] { door_poll_key(); });
}

void Door::dos_write(std::string_view text) { pc_.dos_write_text(1, text); }

void Door::door_set_keyboard_timeout(std::uint16_t warn_minutes, std::uint16_t disconnect_minute) {
  state_.keyboard_warn_minutes = static_cast<std::uint8_t>(warn_minutes);
  state_.keyboard_disconnect_minutes = static_cast<std::uint8_t>(disconnect_minute);
  door_reset_idle();
}

void Door::door_reset_idle() { comm_.tick().door_reset_idle(); }

DoorOpenResult Door::read_drop_file(const std::string& original_path) {
  const pc::WallTime now = pc_.time_of_day();
  const std::string logon = read_clock_text(now).substr(0, 5);
  if (call.drop_file_kind == DropFileKind::PREREAD) {
    // The game has read DOOR.SYS itself: its COM number and minutes left stand as it set them.
    return read_text_drop_file({}, DropFileKind::PREREAD, caller, state_, logon);
  }
  const auto found = disk::resolve_any_case(original_path);
  if (!found) return DOOR_ERR_OPEN;
  if (call.drop_file_kind == DropFileKind::PCBOARD_SYS) {
    return read_pcboard_sys(*found, caller, state_, call);
  }
  return read_text_drop_file(*found, call.drop_file_kind, caller, state_, logon);
}

// Tells the kind of drop file from the upper-cased path; the first text found decides.
DoorOpenResult Door::recognise_drop_file(std::string& path) {
  if (call.game_reads_drop_file) {
    call.drop_file_kind = DropFileKind::PREREAD;
    return DOOR_OK;
  }
  path = text::upper_cased(path);
  const auto* match =
      std::find_if(std::begin(kKindsByName), std::end(kKindsByName),
                   [&](const KindByName& k) { return path.find(k.text) != std::string::npos; });
  if (match == std::end(kKindsByName)) return DOOR_ERR_BAD_NAME;
  call.drop_file_kind = match->kind;
  if (match->kind == DropFileKind::DORINFO_DEF) {
    // DORINFO3.DEF is node 3: the one character after DORINFO.
    const std::size_t at = path.find("DORINFO") + 7;
    caller.node_text = at < path.size() ? path.substr(at, 1) : std::string();
  }
  return DOOR_OK;
}

DoorOpenResult Door::door_open(std::string& path, std::optional<std::string_view> word1,
                               std::optional<std::string_view> word2) {
  screen_.local_set_attr(7);
  const std::string original_path = path;
  if (const DoorOpenResult kind = recognise_drop_file(path); kind != DOOR_OK) return kind;
  if (const DoorOpenResult read = read_drop_file(original_path); read != DOOR_OK) return read;
  if (caller.connect_speed.find('L') != std::string::npos) {
    state_.local_mode = 1;  // a "Local" call: no port option is looked at
  } else {
    state_.local_mode = 0;
    if (const DoorOpenResult port = parse_port_option(word1, word2); port != DOOR_OK) return port;
  }
  start_call();
  return DOOR_OK;
}

void Door::start_call() {
  const pc::WallTime now = pc_.time_of_day();
  call.start_date = read_date_text(now);
  call.clock_text = read_clock_text(now);
  call.start_time = call.clock_text;
  comm_.comm_open(caller.com_port);
  run_status_blank();
  door_input_line[0] = 0;
  state_.status_line_drawing = 0;
  run_status_refresh();
  adjust_for_event();
  door_newline();
  charge_time_before_door();
  state_.time_limit_counted = 1;
  set_time_check([this] { check_time_left(); });
  open_ = true;
}

namespace {

// The first 15 characters, upper-cased, of the first word (word 2, then word 1) that holds PORT.
std::optional<std::string> port_word(std::optional<std::string_view> word1,
                                     std::optional<std::string_view> word2) {
  for (const auto& word : {word2, word1}) {
    if (!word) continue;
    std::string copy = text::upper_cased(word->substr(0, 15));
    if (copy.find("PORT") != std::string::npos) return copy;
  }
  return std::nullopt;
}

struct PortFields {
  std::string second;  // F, or the UART's base address in hexadecimal
  std::string third;   // the FOSSIL port from 1, or the IRQ
};

// PORT:second:third, cut at the colons among the first 12 characters; nothing unless exactly two.
std::optional<PortFields> port_fields(std::string copy) {
  const std::size_t head = std::min<std::size_t>(12, copy.size());
  if (std::count(copy.begin(), copy.begin() + static_cast<std::ptrdiff_t>(head), ':') != 2) {
    return std::nullopt;
  }
  std::replace(copy.begin(), copy.begin() + static_cast<std::ptrdiff_t>(head), ':', '\0');
  const auto field_at = [&copy](std::size_t at, std::size_t max) {
    return at < copy.size() ? std::string(copy.c_str() + at).substr(0, max) : std::string();
  };
  const std::size_t second_colon = copy.find('\0', copy.find('\0') + 1);
  return PortFields{field_at(5, 4), field_at(second_colon + 1, std::string::npos)};
}

// PORT:F:n puts the line on the FOSSIL path; any other second field names a UART.
bool is_fossil(const PortFields& fields) {
  return !fields.second.empty() && fields.second[0] == 'F';
}

// The FOSSIL port of PORT:F:n, counted from 0: the one digit after the second colon, less one.
std::uint16_t fossil_port_number(std::string_view port_text) {
  const int digit = port_text.empty() ? 0 : static_cast<unsigned char>(port_text[0]);
  return static_cast<std::uint16_t>((digit - '0') - 1);
}

// Hexadecimal digits as the option writes them, upper-cased (A-F count 10-15).
std::uint16_t hex_value(std::string_view text) {
  std::uint16_t value = 0;
  for (char c : text) {
    const int digit = c <= '9' ? c - '0' : c - 'A' + 10;
    value = static_cast<std::uint16_t>(value * 16 + digit);
  }
  return value;
}

// PORT:base:irq, a UART on IRQ 0 to 7 of the first interrupt controller; nothing for an IRQ
// beyond them.
std::optional<UartPort> uart_port_of(std::string_view base_text, std::string_view irq_text) {
  const int irq = text::leading_decimal(irq_text.substr(0, 2));
  if (irq >= 8) return std::nullopt;
  return UartPort{hex_value(base_text), irq};
}

}  // namespace

DoorOpenResult Door::parse_port_option(std::optional<std::string_view> word1,
                                       std::optional<std::string_view> word2) {
  const auto word = port_word(word1, word2);
  if (!word) return DOOR_OK;  // no option: the COM number of the drop file stands
  const auto fields = port_fields(*word);
  if (!fields) {
    state_.local_mode = 1;
    return DOOR_ERR_PORT_OPTION;
  }
  if (is_fossil(*fields)) return open_fossil(fields->third);
  return select_uart(fields->second, fields->third);
}

std::optional<std::uint16_t> fossil_port_named(std::optional<std::string_view> word1,
                                               std::optional<std::string_view> word2) {
  const auto word = port_word(word1, word2);
  if (!word) return std::nullopt;
  const auto fields = port_fields(*word);
  if (!fields || !is_fossil(*fields)) return std::nullopt;
  return fossil_port_number(fields->third);
}

std::optional<UartPort> uart_port_named(std::optional<std::string_view> word1,
                                        std::optional<std::string_view> word2) {
  const auto word = port_word(word1, word2);
  if (!word) return std::nullopt;
  const auto fields = port_fields(*word);
  if (!fields || is_fossil(*fields)) return std::nullopt;
  return uart_port_of(fields->second, fields->third);
}

// PORT:F:n, the FOSSIL driver's port n-1; a driver answers the initialise request with 1954h.
DoorOpenResult Door::open_fossil(std::string_view port_text) {
  state_.fossil_port = fossil_port_number(port_text);
  bool answered = comm_.fossil_initialise(state_.fossil_open_request, state_.fossil_port);
  if (!answered) {
    state_.fossil_open_request = pc::request(pc::fossil::kInitialise);  // all older drivers know
    answered = comm_.fossil_initialise(state_.fossil_open_request, state_.fossil_port);
  }
  if (!answered) {
    state_.fossil_mode = 0;
    state_.local_mode = 1;
    return DOOR_ERR_NO_FOSSIL;
  }
  state_.fossil_mode = 1;
  state_.port_open = 1;
  return DOOR_OK;
}

// PORT:base:irq, a UART of our own on IRQ 0 to 7 of the first interrupt controller.
DoorOpenResult Door::select_uart(std::string_view base_text, std::string_view irq_text) {
  const auto port = uart_port_of(base_text, irq_text);
  if (!port) {
    state_.local_mode = 1;
    return DOOR_ERR_PORT_OPTION;
  }
  const int irq = port->irq;
  state_.uart_base = port->base;
  state_.uart_irq = static_cast<std::uint16_t>(irq);
  state_.uart_vector = static_cast<std::uint8_t>(pc::Pic8259::kFirstVector + irq);
  state_.uart_irq_mask = static_cast<std::uint8_t>(1u << irq);
  state_.port_from_option = 1;
  state_.local_mode = 0;
  return DOOR_OK;
}

void Door::show_end_message(bool to_caller) {
  for (char c :
       kCallEndMessages[std::min<std::size_t>(state_.exit_reason, kCallEndMessages.size() - 1)]) {
    if (to_caller) {
      door_putc(static_cast<std::uint8_t>(c));
    } else {
      screen_.local_putc(static_cast<std::uint8_t>(c));
    }
  }
}

void Door::door_close() {
  // The caller's minutes are counted no more: the close's own key polls (in the drain) would find
  // them used up again and end the drain before the closing message had left.
  state_.time_limit_counted = 0;
  set_time_check({});
  if (call.drop_file_kind == DropFileKind::PCBOARD_SYS) write_back_pcboard(call);
  const bool caller_there = state_.remote_down == 0;
  if (state_.tx_blocked == 1) {
    // A blocked transmitter's queued output is thrown away, so the close cannot wait on it.
    comm_.comm_discard_output();
  } else if (state_.call_ended == 1 && caller_there) {
    // The call ended under the game (the sysop, the time, a signal): the rest of the screen it
    // was sending goes, and the caller reads at once why the call ended.
    comm_.comm_drop_queued_output();
  }
  if (caller_there) {
    door_newline();
    if (state_.color_enabled != 0) door_set_color(static_cast<std::int16_t>(call.exit_color));
  } else if (state_.tx_blocked != 1) {
    state_.exit_reason = EXIT_CARRIER_LOST;
    state_.local_display_on = 1;
    if (call.offhook_on_carrier_loss) hang_up_offhook();
  }
  show_end_message(caller_there);
  const std::uint16_t ended = state_.call_ended;
  state_.call_ended = 0;
  comm_.comm_close();
  state_.call_ended = ended;
  open_ = false;
}

// Keys typed meanwhile stay queued for the next key read. A call that has ended (a hang-up, a
// Ctrl-Break, the sysop's F8) has nobody waiting for the screen, so the pause ends with it.
void Door::pause_seconds(unsigned seconds) {
  pc::Clock& clock = pc_.clock();
  const std::uint64_t end = clock.now_ms() + seconds * 1000ULL;
  for (std::uint64_t now = clock.now_ms(); state_.call_ended != 1 && now < end;
       now = clock.now_ms()) {
    pc_.wait_for_event(static_cast<unsigned>(end - now));
  }
}

// A socket, a pipe or a pty without modem lines has nobody to hear the off-hook commands.
void Door::hang_up_offhook() {
  if (!(state_.port_open & 1) || !comm_.comm_modem_on_line()) return;
  comm_.comm_lower_dtr();
  pc_.delay_ms(2000);
  comm_.comm_raise_dtr();
  pc_.delay_ms(1000);
  comm_.comm_modem_command("ATH1\r");
}

}  // namespace qpool::door
