/*
 * Draws the two-row bar for the sysop from the door's caller, call and state data. A request picks
 * a page in status_page; draw_status then writes the node field and the page, with the screen's
 * window and cursor saved around them. Later requests are turned away while the drawing flag is
 * up. The main page is built as two padded strings that meet at the end of row 24, and the
 * sysop-next letter is laid over them last.
 */
#include "door/sysop/status_line.hpp"

#include <algorithm>

#include "door/call/clock_text.hpp"
#include "door/call/drop_file_kinds.hpp"

namespace qpool::door {

namespace {
constexpr std::string_view kTitle = "THE QUORVANDALE POOL";
constexpr std::size_t kClockColumn = 68;  // the text before the clock ends at column 68
constexpr std::size_t kHelpColumn = 45;   // "ALT-H=Help" starts at column 46
constexpr std::size_t kTitleEnd = 79;     // column 80 of row 25 keeps what it had
constexpr int kFlagRow = 24;
constexpr int kFlagCol = 74;

// Only lengthens: text already at or past the length comes back whole, so callers must not count
// on it to cut.
std::string padded(std::string text, std::size_t length) {
  if (text.size() < length) text.append(length - text.size(), ' ');
  return text;
}

const StatusLayout& layout_of(const Door& door) {
  return kind_row(door.call.drop_file_kind).status;
}
}  // namespace

// False during a drawing as well as with the local screen off, so a request that arrives in
// mid-page cannot start a second one.
bool StatusLine::may_draw() const {
  const DoorState& st = door_.state();
  return st.status_line_drawing == 0 && st.local_display_on == 1;
}

// Goes back to the main page whichever page was showing. The due mark is cleared even when nothing
// could be drawn, so a refused refresh is not kept for later.
void StatusLine::refresh_status() {
  if (may_draw()) {
    status_page = STATUS_MAIN;
    draw_status();
  }
  door_.state().status_refresh_due = 0;
}

void StatusLine::blank_status() {
  if (!may_draw()) return;
  // The page number survives the blanking because next_status_page counts on from it.
  const std::uint16_t kept = status_page;
  status_page = STATUS_BLANK;
  draw_status();
  status_page = kept;
  row24_text.clear();
  row25_text.clear();
  door_.state().status_refresh_due = 0;
}

void StatusLine::next_status_page() {
  if (!may_draw()) return;
  // The pages write only parts of the two rows, so what the old page left must be wiped first.
  blank_status();
  // Steps 1, 2, 3 and then 4, which draw_page has no case for and turns back into 1; the flag page
  // is never reached this way.
  status_page = static_cast<std::uint16_t>(status_page + 1);
  draw_status();
}

void StatusLine::show_flag_page(std::uint16_t letter_mode) {
  flag_letter_mode = letter_mode;
  if (door_.state().status_line_drawing != 0) return;
  status_page = STATUS_FLAG;
  draw_status();
}

// The cursor, attribute and colour flag of the caller's screen are put back afterwards, and the
// window is opened over the bar only while it is drawn.
void StatusLine::draw_status() {
  DoorState& st = door_.state();
  LocalScreen& screen = door_.screen();
  const std::uint16_t color = st.color_enabled;
  st.color_enabled = 1;
  const int row = screen.local_cursor_row();
  const int col = screen.local_cursor_col();
  const std::uint16_t attr = screen.local_get_attr();

  // Raised before the first write and lowered after everything is put back. This method does not
  // test the flag itself; its callers do.
  st.status_line_drawing = 1;
  screen.local_window_full();
  // Must come before the page: it leaves the cursor behind the node text and the bar attribute
  // set, and the main, help and port pages start writing right there.
  if (status_page != STATUS_BLANK) draw_node_field();
  draw_page(status_page);
  screen.local_window_restore();
  screen.local_goto(row, col);
  screen.local_set_attr(attr);
  st.color_enabled = color;
  st.status_line_drawing = 0;
}

bool StatusLine::shows_node_in_bar_colour() const {
  switch (layout_of(door_).node) {
    case NodeColour::NODE:
      return false;
    case NodeColour::BAR:
      return true;
    case NodeColour::BAR_IN_OLDER_LAYOUT:
      return door_.call.pcboard_old_layout == 1;
  }
  return false;
}

void StatusLine::draw_node_field() {
  LocalScreen& screen = door_.screen();
  const std::string& node = door_.caller.node_text;
  screen.local_goto(24, 1);
  screen.local_set_attr(shows_node_in_bar_colour() ? kBarAttr : kNodeAttr);
  screen.local_write(node);
  // main_row24 counts this blank as part of the node field, so the two must change together.
  if (!node.empty()) screen.local_write(" ");
  screen.local_set_attr(kBarAttr);
}

void StatusLine::draw_page(std::uint16_t page) {
  switch (page) {
    case STATUS_HELP:
      draw_help();
      break;
    case STATUS_COM:
      draw_com();
      break;
    case STATUS_FLAG:
      draw_flag();
      break;
    case STATUS_BLANK:
      draw_blank();
      break;
    default:
      // Stored back as well as drawn, so that the next Alt-H counts from the main page.
      status_page = STATUS_MAIN;
      draw_main();
      break;
  }
}

std::string StatusLine::main_row24() const {
  const CallerInfo& caller = door_.caller;
  std::string text;
  if (layout_of(door_).speed_shown) {
    const bool corrected = caller.error_corrected != 0 && door_.state().local_mode == 0;
    text += "(" + caller.connect_speed + (corrected ? "E) " : ") ");
  }
  text += caller.user_record == 1 ? std::string("SYSOP") : caller.user_name;
  if (!caller.city.empty()) text += " - " + caller.city;
  // With node text "3" the field takes 2 columns and the text is padded to 66, so the clock starts
  // at column 69. A field of 68 or more gives 0, since the unsigned subtraction would wrap.
  const std::size_t node_field = caller.node_text.empty() ? 0 : caller.node_text.size() + 1;
  text = padded(std::move(text), kClockColumn > node_field ? kClockColumn - node_field : 0);
  text += door_.call.clock_text.substr(0, 5) + " " + caller.logon_time + " ";
  return text;
}

std::string StatusLine::main_row25() const {
  const CallerInfo& caller = door_.caller;
  const StatusLayout& layout = layout_of(door_);
  std::string text = door_.call.start_date;
  if (layout.security == SecurityShown::TEXT) {
    text += "  Sec=" + caller.security_text;
  } else if (layout.security == SecurityShown::LEVEL) {
    text += "  Sec=" + std::to_string(caller.security_level);
  }
  text += std::string(10, ' ');
  if (layout.flags_shown) {
    if (caller.caller_alarm_on) text += "(A)";
    if (caller.page_bell_on) text += "(B)";
    if (caller.printer_on) text += "(P)";
  }
  text = padded(std::move(text), kHelpColumn) + "ALT-H=Help";
  // The title's 20 characters are put after column 59 and fill columns 60 to 79; "ALT-H=Help" ends
  // at column 55.
  return padded(std::move(text), kTitleEnd - kTitle.size()) + std::string(kTitle);
}

void StatusLine::draw_main() {
  // Read before the rows are built, because main_row24 takes the clock from this field.
  door_.call.clock_text = read_clock_text(door_.pc().time_of_day());
  row24_text = main_row24();
  row25_text = main_row25();
  LocalScreen& screen = door_.screen();
  // The 80th character of row 24 moves the cursor on to row 25, column 1.
  screen.local_write(row24_text);
  screen.local_write(row25_text);
  // Has to follow row 24, whose blank between the clock and the logon time falls on column 74, the
  // letter's place.
  if (kind_row(door_.call.drop_file_kind).keeps_image()) show_sysop_next();
}

void StatusLine::show_sysop_next() {
  if (door_.state().local_display_on != 1) return;
  LocalScreen& screen = door_.screen();
  const std::uint8_t flag = door_.call.pcboard_image.byte(pcboard::kSysopNext);
  // A byte other than N or X in the image shows as a blank in the bar's colour.
  const bool set = flag == 'N' || flag == 'X';
  screen.local_goto(kFlagRow, kFlagCol);
  screen.local_set_attr(set ? kHighlightAttr : kBarAttr);
  screen.local_write(set ? std::string(1, static_cast<char>(flag)) : std::string(" "));
  screen.local_set_attr(kBarAttr);
}

void StatusLine::draw_help() {
  LocalScreen& screen = door_.screen();
  screen.local_write(" Alt ->  N=Next X=DOS H=Com port status");
  screen.local_goto(25, 3);
  screen.local_write(" F3=Print F4=Page F5=Shell F7=CallAlarm F8=Exit Door F9=Screen F10=Chat");
}

// Not every field exists yet on our own UART's driver; the seam reads what the port has today and
// shows the rest as clear (no FIFO burst, no XOFF, no overflow).
// The port page reads the modem lines as the transmitter does, through comm_line_status, which
// leaves them in the driver's fields; the FIFO, flow and queue fields are the driver's own.
PortView StatusLine::read_port() {
  // In local mode or with the port closed the lines are not sampled, and the page shows the values
  // the state already holds.
  if (door_.state().local_mode == 0 && door_.state().port_open == 1) {
    door_.comm().comm_line_status();
  }
  const DoorState& st = door_.state();
  PortView port;
  port.tx_burst = st.tx_burst;
  port.tx_xoff = st.tx_xoff;
  port.tx_overflow = st.tx_overflow;
  port.dcd_on = st.dcd_on;
  port.dsr_on = st.dsr_on;
  port.dtr_on = st.dtr_on;
  port.tx_blocked = st.tx_blocked;
  return port;
}

void StatusLine::draw_com() {
  const PortView port = read_port();
  const CallerInfo& caller = door_.caller;
  LocalScreen& screen = door_.screen();
  const auto digit = [](bool on) { return on ? '1' : '0'; };

  screen.local_write(" DTE Baud: " + caller.dte_speed);
  screen.local_goto(24, 20);
  screen.local_write(std::string(" ErrCorr: ") + (caller.error_corrected != 0 ? "Yes" : "No"));
  screen.local_goto(25, 3);
  screen.local_write(" Carrier : " + caller.connect_speed);
  screen.local_goto(25, 20);
  std::string uart = "8250/16450";
  if (caller.connect_speed.starts_with('L')) {
    uart = "N/A";
  } else if (port.tx_burst == 15) {
    uart = "16550A FIFO enabled";
  }
  screen.local_write(" Uart   : " + uart);

  std::string lines = " CTS:   DCD:  ";
  // Positions 6 and 13 are the blanks kept for the two digits, and the DSR and DTR text below has
  // the same shape. CTS is inverted: bit 0 set means held, shown as 0.
  lines[6] = digit((port.tx_blocked & 1) == 0);
  lines[13] = digit(port.dcd_on != 0);
  screen.local_goto(24, 50);
  screen.local_write(lines);
  lines = " DSR:   DTR:  ";
  lines[6] = digit(port.dsr_on != 0);
  lines[13] = digit(port.dtr_on != 0);
  screen.local_goto(25, 50);
  screen.local_write(lines);

  // The two warnings sit on different rows, so both can show at once. The highlight may stay set
  // here, as draw_status puts the old attribute back.
  if (port.tx_xoff != 0) {
    screen.local_goto(25, 67);
    screen.local_set_attr(kHighlightAttr);
    screen.local_write("FLOW");
  }
  if ((port.tx_overflow & 0xFF) != 0) {
    screen.local_goto(24, 67);
    screen.local_set_attr(kHighlightAttr);
    screen.local_write("TQUEUE FULL");
  }
}

// The letter shown at row 24, column 74 is the flag as it stands: the same letter again clears it,
// another replaces it.
void StatusLine::draw_flag() {
  // Set before the early returns, so the flag page never remains the current page.
  status_page = STATUS_MAIN;
  if (!kind_row(door_.call.drop_file_kind).keeps_image()) return;
  if (door_.state().local_display_on != 1) return;
  const char letter = flag_letter_mode == 0 ? 'N' : 'X';
  // The cell is addressed from 0, hence the 1 taken off row and column. With N on the screen, mode
  // 0 stores a blank and mode 1 stores X.
  const pc::Cell shown = door_.pc().video().cell(kFlagRow - 1, kFlagCol - 1);
  const char flag = shown.ch == static_cast<std::uint8_t>(letter) ? ' ' : letter;
  door_.call.pcboard_image.set_byte(pcboard::kSysopNext, static_cast<std::uint8_t>(flag));
  show_sysop_next();
}

void StatusLine::draw_blank() {
  LocalScreen& screen = door_.screen();
  // Needed here because draw_status skips the node field for this page, and that field otherwise
  // sets the bar attribute.
  screen.local_set_attr(kBarAttr);
  screen.local_goto(24, 1);
  screen.local_write(std::string(80, ' '));
  screen.local_goto(25, 1);
  screen.local_write(std::string(79, ' '));
  // The last cell is written in place: a move past it would scroll the screen.
  screen.local_goto(25, 80);
  door_.pc().bios_write_char_attr(' ', kBarAttr);
}

}  // namespace qpool::door
