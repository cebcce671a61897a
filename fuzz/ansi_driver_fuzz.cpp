// Feeds any bytes to the local screen's ANSI driver. The first byte chooses whether the door's
// window hooks sit in front of the services; with them, rows 24 and 25 (the status bar) must come
// through untouched. Nothing may be written outside the 80x25 buffer, and the cursor stays on it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "door/io/door_state.hpp"
#include "door/io/local_screen.hpp"
#include "sim/sim_machine.hpp"

namespace {

using qpool::pc::Cell;
using qpool::pc::Video;

void mark_status_rows(qpool::pc::Video& video) {
  for (int row = 23; row < Video::kRows; ++row) {
    for (int col = 0; col < Video::kCols; ++col) {
      video.set_cursor(row, col);
      video.write_char_attr('S', 0x70, 1);
    }
  }
  video.set_cursor(0, 0);
}

bool status_rows_kept(const qpool::pc::Video& video) {
  for (int row = 23; row < Video::kRows; ++row) {
    for (int col = 0; col < Video::kCols; ++col) {
      if (!(video.cell(row, col) == Cell{'S', 0x70})) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  qpool::sim::SimMachine machine;
  qpool::pc::Pc& pc = machine.pc();
  qpool::door::DoorState state;
  qpool::door::LocalScreen screen(pc, state);
  const bool windowed = (data[0] & 1) != 0;
  if (windowed) {
    screen.install_hooks();
    mark_status_rows(pc.video());
  }
  const std::span<const std::uint8_t> bytes(data + 1, size - 1);
  if ((data[0] & 2) != 0) {
    pc.dos_write_handle(1, bytes);  // as a program writes to standard output
  } else {
    for (std::uint8_t b : bytes) pc.dos_display_char(b);  // as the door's local_control
  }
  const auto [row, col] = pc.bios_read_cursor();
  if (row < 0 || row >= Video::kRows || col < 0 || col >= Video::kCols) std::abort();
  if (windowed && (row > screen.window_bottom() || !status_rows_kept(pc.video()))) std::abort();
  return 0;
}
