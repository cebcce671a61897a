/*
 * Draws text on the local screen through BIOS and DOS calls and keeps scrolling inside a window
 * that ends at window_bottom_. Once install_hooks has run, video and DOS requests meet video_hook
 * and dos_hook first, which clamp rows and swallow line feeds at the bottom. The hooks scroll
 * through the saved video handler, so they depend on it being stored first. The attribute of
 * character writes is noted in local_attr_, which later text uses.
 */
#include "door/io/local_screen.hpp"

#include "text/until_nul.hpp"

namespace qpool::door {

namespace {
constexpr std::uint8_t kLineFeed = 0x0A;
constexpr int kLastCol = 79;
constexpr std::uint8_t kBlankAttr = 0x07;
}  // namespace

// The hooks capture this object, so they must leave the vectors before it is destroyed.
LocalScreen::~LocalScreen() { remove_hooks(); }

void LocalScreen::local_echo_text(std::string_view text) {
  for (char c : text::until_nul(text)) {
    local_putc(static_cast<std::uint8_t>(c));
  }
}

void LocalScreen::local_putc(std::uint8_t byte) {
  if (byte < 0x20) {
    pc_.bios_teletype(byte);
    return;
  }
  // The write leaves the cursor in place, so local_advance has to move it. Unlike local_write,
  // this gives bytes of 80h and up the current attribute too.
  pc_.bios_write_char_attr(byte, local_attr_);
  local_advance();
}

// Box-drawing and other bytes of 80h-FFh go through the teletype, so they keep the cell's
// attribute.
void LocalScreen::local_write(std::string_view text) {
  for (char c : text::until_nul(text)) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte >= 0x20 && byte <= 0x7F) {
      pc_.bios_write_char_attr(byte, local_attr_);
      local_advance();
    } else {
      pc_.bios_teletype(byte);
    }
  }
}

void LocalScreen::local_control(std::string_view sequence) {
  for (char c : text::until_nul(sequence)) {
    pc_.dos_display_char(static_cast<std::uint8_t>(c));
  }
}

void LocalScreen::local_goto(int row, int col) { pc_.bios_set_cursor(row - 1, col - 1); }

int LocalScreen::local_cursor_row() { return pc_.bios_read_cursor().first + 1; }

int LocalScreen::local_cursor_col() { return pc_.bios_read_cursor().second + 1; }

void LocalScreen::local_advance() {
  const auto [row, col] = pc_.bios_read_cursor();
  // Column 78 moves on to 79, and 79 wraps. The wrap is a teletype line feed, which the hook can
  // turn into a window scroll; status-line drawing goes to row 25 instead, so nothing scrolls.
  if (col + 1 <= kLastCol) {
    pc_.bios_set_cursor(row, col + 1);
  } else if (state_.status_line_drawing == 0) {
    pc_.bios_teletype('\r');
    pc_.bios_teletype('\n');
  } else {
    local_goto(25, 1);
  }
}

void LocalScreen::local_clear_screen() {
  // The window opens to row 24 first, or video_hook would cut the clear short at window_bottom_.
  // The clear also wipes the status rows, hence the refresh request.
  local_window_full();
  pc_.bios_set_cursor(0, 0);
  pc_.bios_scroll_up(0, kBlankAttr, 0, 0, 24, kLastCol);
  state_.status_refresh_due = 1;
}

void LocalScreen::local_window_full() {
  pc_.disable_interrupts();
  window_bottom_ = 24;
  pc_.enable_interrupts();
  pc_.bios_set_cursor(22, 0);
}

void LocalScreen::local_window_restore() {
  auto [row, col] = pc_.bios_read_cursor();
  // The cursor's row becomes the window's bottom, so a cursor on row 24 is first pulled up to 22.
  if (row >= 23) {
    row = 22;
    pc_.bios_set_cursor(row, col);
  }
  pc_.disable_interrupts();
  window_bottom_ = row;
  pc_.enable_interrupts();
}

void LocalScreen::install_hooks() {
  // A second install would save our own hooks as the previous handlers, and they would then call
  // themselves without end.
  if (hooked_) return;
  previous_video_ = pc_.dos_get_vector(pc::Pc::kVideoVector);
  previous_dos_ = pc_.dos_get_vector(pc::Pc::kDosVector);
  pc_.dos_set_vector(pc::Pc::kVideoVector, [this](pc::Regs& r) { video_hook(r); });
  pc_.dos_set_vector(pc::Pc::kDosVector, [this](pc::Regs& r) { dos_hook(r); });
  hooked_ = true;
}

void LocalScreen::remove_hooks() {
  if (!hooked_) return;
  pc_.dos_set_vector(pc::Pc::kVideoVector, previous_video_);
  pc_.dos_set_vector(pc::Pc::kDosVector, previous_dos_);
  hooked_ = false;
}

void LocalScreen::scroll_window() {
  pc::Regs scroll;
  scroll.ax = pc::Regs::pair(pc::bios_video::kScrollUp, 1);
  scroll.bx = pc::Regs::pair(kBlankAttr, 0);
  scroll.cx = 0;
  scroll.dx = pc::Regs::pair(static_cast<std::uint8_t>(window_bottom_), kLastCol);
  // The saved handler is called directly, so this scroll does not pass through video_hook again.
  previous_video_(scroll);
}

// A line feed on or below the window's bottom row scrolls the window instead of the screen.
bool LocalScreen::line_feed_scrolls() {
  pc::Regs cursor;
  cursor.ax = pc::request(pc::bios_video::kReadCursor);
  previous_video_(cursor);
  if (cursor.dh() < window_bottom_) return false;
  scroll_window();
  return true;
}

void LocalScreen::video_hook(pc::Regs& regs) {
  switch (regs.ah()) {
    case pc::bios_video::kTeletype:
      if (regs.al() == kLineFeed && line_feed_scrolls()) return;
      break;
    case pc::bios_video::kScrollUp:
      if (regs.dh() >= window_bottom_) {
        regs.dx = pc::Regs::pair(static_cast<std::uint8_t>(window_bottom_), regs.dl());
      }
      break;
    case pc::bios_video::kWriteCharAttr:
      local_attr_ = regs.bl();
      break;
    case pc::bios_video::kSetCursor:
      if (regs.dh() > window_bottom_) {
        // A move below the window scrolls it once; the same move again only lands on its bottom.
        if (regs.dh() != last_clamp_row_) {
          // Moves inside the window leave this value alone: rows 24, 5, 24 in turn scroll once.
          last_clamp_row_ = regs.dh();
          scroll_window();
        }
        regs.dx = pc::Regs::pair(static_cast<std::uint8_t>(window_bottom_), regs.dl());
      }
      break;
    default:
      break;
  }
  previous_video_(regs);
}

void LocalScreen::dos_hook(pc::Regs& regs) {
  if (regs.ah() == pc::dos::kDisplayChar && regs.dl() == kLineFeed && line_feed_scrolls()) return;
  if (regs.ah() == pc::dos::kWriteHandle &&
      (regs.bx == pc::dos::kStandardOutput || regs.bx == pc::dos::kStandardError)) {
    // A handle write becomes single-character output, then reports every byte as written.
    for (std::uint8_t byte : regs.data) pc_.dos_display_char(byte);
    regs.ax = static_cast<std::uint16_t>(regs.data.size());
    regs.carry = false;
    return;
  }
  previous_dos_(regs);
}

}  // namespace qpool::door
