#include "door/call/door.hpp"

#include <algorithm>

#include "disk/files.hpp"
#include "door/call/clock_text.hpp"
#include "door/call/drop_file_kinds.hpp"
#include "door/call/drop_files.hpp"
#include "door/call/pcboard_sys.hpp"
#include "door/call/port_option.hpp"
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
  const DropFileKindRow& row = kind_row(call.drop_file_kind);
  const DropFileOptions options{.use_real_name = call.use_real_name != 0};
  if (row.format == DropFileFormat::FILLED_BY_GAME) {
    // The game has read DOOR.SYS itself: its COM number and minutes left stand as it set them.
    return read_text_drop_file({}, row.kind, caller, state_, logon, options);
  }
  const auto found = disk::resolve_any_case(original_path);
  if (!found) return DOOR_ERR_OPEN;
  if (row.format == DropFileFormat::PCBOARD_BYTES) {
    return read_pcboard_sys(*found, caller, state_, call);
  }
  return read_text_drop_file(*found, row.kind, caller, state_, logon, options);
}

// Tells the kind of drop file from the file name at the end of the path, which is upper-cased in
// place; the folders before it never count, so that a node folder cannot change the kind.
DoorOpenResult Door::recognise_drop_file(std::string& path) {
  if (call.game_reads_drop_file) {
    call.drop_file_kind = DropFileKind::PREREAD;
    return DOOR_OK;
  }
  path = text::upper_cased(path);
  const auto named = kind_of_file_name(path);
  if (!named) return DOOR_ERR_BAD_NAME;
  call.drop_file_kind = named->kind;
  if (named->node_text) caller.node_text = *named->node_text;
  return DOOR_OK;
}

DoorOpenResult Door::door_open(std::string& path, std::optional<std::string_view> word1,
                               std::optional<std::string_view> word2) {
  screen_.local_set_attr(7);
  const std::string original_path = path;
  if (const DoorOpenResult kind = recognise_drop_file(path); kind != DOOR_OK) return kind;
  if (const DoorOpenResult read = read_drop_file(original_path); read != DOOR_OK) return read;
  const pc::LineChoice line = pc_.line_host().choose_line(line_request(word1, word2));
  if (const DoorOpenResult opened = open_line(line); opened != DOOR_OK) return opened;
  start_call();
  return DOOR_OK;
}

namespace {

void put_option(const PortOption& option, pc::LineRequest& request) {
  using Option = pc::LineRequest::Option;
  switch (option.kind) {
    case PortOption::Kind::NONE:
      request.option = Option::NONE;
      break;
    case PortOption::Kind::FOSSIL:
      request.option = Option::FOSSIL;
      request.fossil_port = option.fossil_port;
      break;
    case PortOption::Kind::UART:
      request.option = Option::UART;
      request.uart = {option.base, option.irq};
      break;
    case PortOption::Kind::INVALID:
      request.option = Option::INVALID;
      break;
  }
}

}  // namespace

// What the drop file and the option say of the line. A "Local" connect speed makes the call local
// whatever the option says, so the option only counts when the speed is not local.
pc::LineRequest Door::line_request(std::optional<std::string_view> word1,
                                   std::optional<std::string_view> word2) const {
  pc::LineRequest request;
  // DOOR32.SYS names its line by its comm type and handle; its "Local" is its comm type 0.
  request.names_handle = kind_row(call.drop_file_kind).names_line_by_handle;
  request.comm_type = caller.comm_type;
  request.comm_handle = caller.comm_handle;
  request.local_speed =
      !request.names_handle && caller.connect_speed.find('L') != std::string::npos;
  put_option(door::parse_port_option(word1, word2), request);
  request.com_port = caller.com_port;
  request.node_text = caller.node_line.empty() ? caller.node_text : caller.node_line;
  request.caller_name = caller.user_name;
  return request;
}

DoorOpenResult Door::open_line(const pc::LineChoice& line) {
  using Path = pc::LineChoice::Path;
  state_.local_mode = 0;
  switch (line.path) {
    case Path::LOCAL:
      state_.local_mode = 1;
      return DOOR_OK;
    case Path::BAD_OPTION:
      state_.local_mode = 1;
      return DOOR_ERR_PORT_OPTION;
    case Path::FOSSIL:
      return open_fossil(line.fossil_port);
    case Path::UART:
      select_uart(line.uart.base, static_cast<std::uint16_t>(line.uart.irq));
      return DOOR_OK;
    case Path::COM:
      return DOOR_OK;  // comm_open finds the UART of the drop file's COM number
  }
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

// The option alone: none leaves the drop file's COM number standing.
DoorOpenResult Door::parse_port_option(std::optional<std::string_view> word1,
                                       std::optional<std::string_view> word2) {
  pc::LineRequest request;
  put_option(door::parse_port_option(word1, word2), request);
  if (request.option == pc::LineRequest::Option::NONE) return DOOR_OK;
  return open_line(pc::choose_by_drop_file(request));
}

// PORT:F:n, the FOSSIL driver's port n-1; a driver answers the initialise request with 1954h.
DoorOpenResult Door::open_fossil(std::uint16_t port) {
  state_.fossil_port = port;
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
void Door::select_uart(std::uint16_t base, std::uint16_t irq) {
  state_.uart_base = base;
  state_.uart_irq = irq;
  state_.uart_vector = static_cast<std::uint8_t>(pc::Pic8259::kFirstVector + irq);
  state_.uart_irq_mask = static_cast<std::uint8_t>(1u << irq);
  state_.port_from_option = 1;
  state_.local_mode = 0;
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
  if (kind_row(call.drop_file_kind).keeps_image()) write_back_pcboard(call);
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
